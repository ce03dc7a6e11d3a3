// The screen-size dialog of the output window: VGA, XGA or the maximised work area. XGA is
// offered only when the desktop has room for more than it.
#pragma once

#include <QDialog>
#include <QSize>

class QRadioButton;

class CScreenSizeDlg : public QDialog {
 public:
  enum { IDD = 101, IDC_VGA = 1075, IDC_XGA = 1076, IDC_MAXIMIZED = 1077 };

  // desktop: the desktop's size; empty means the primary screen's.
  explicit CScreenSizeDlg(QWidget* parent = nullptr, QSize desktop = QSize());

  // Whether XGA fits a desktop of this size.
  static bool DesktopHoldsXGA(QSize desktop);

  // Set on OK: 0 VGA 640 x 480, 1 XGA 1024 x 768, 2 the maximised work area.
  int m_iMode = 0;

 protected:
  void OnInitDialog();
  void OnOK();

 private:
  QSize m_desktop;
  QRadioButton* m_pButtons[3] = {};
};
