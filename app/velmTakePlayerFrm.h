// The take-player window below the output window. Its take manager and public controller
// panes join with their own work; the window itself is placed by the screen modes.
#pragma once

#include <QRect>
#include <QWidget>

class CvelmTakePlayerFrm : public QWidget {
 public:
  CvelmTakePlayerFrm();
  ~CvelmTakePlayerFrm() override;
  bool Create(const QRect& rect, QWidget* owner);
  void UpdateScreenModeButton(int mode) { m_iScreenModeButton = mode; }
  int GetScreenModeButton() const { return m_iScreenModeButton; }

 private:
  int m_iScreenModeButton = 0;
};

extern CvelmTakePlayerFrm* g_pTakePlayerFrm;
