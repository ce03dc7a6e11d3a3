// The scene-select window below the take player: the scene selector. Other windows reach the
// pane only through it; a recall arrives here from the output window's scene keys.
#pragma once

#include <QRect>
#include <QWidget>

class CSceneSelectView;

class CvelmSceneSelectFrm : public QWidget {
 public:
  CvelmSceneSelectFrm();
  ~CvelmSceneSelectFrm() override;
  bool Create(const QRect& rect, QWidget* owner);

  CSceneSelectView* GetSceneSelect() const { return m_pSceneSelect; }

  void RecallScene(int index);
  void Refresh();
  // The scene file's title (none: no title); keep leaves the selection.
  void ShowFileName(const char* path, bool keep);
  void ClearFileName();
  // The media changed under the scenes: no slot stays selected.
  void ClearSelection();
  int GetLastRecalledScene() const;

 private:
  CSceneSelectView* m_pSceneSelect = nullptr;
};

extern CvelmSceneSelectFrm* g_pSceneSelectFrm;
