// The scene-select window below the take player. Its scene selector joins with its own work;
// a recall arrives here from the output window's scene keys.
#pragma once

#include <QRect>
#include <QWidget>

class CvelmSceneSelectFrm : public QWidget {
 public:
  CvelmSceneSelectFrm();
  ~CvelmSceneSelectFrm() override;
  bool Create(const QRect& rect, QWidget* owner);
  void RecallScene(int index) { m_iLastRecalled = index; }
  int GetLastRecalledScene() const { return m_iLastRecalled; }

 private:
  int m_iLastRecalled = -1;
};

extern CvelmSceneSelectFrm* g_pSceneSelectFrm;
