#include "ScreenSizeDlg.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "velmDialogLayout.h"
#include "velmUIServices.h"

CScreenSizeDlg::CScreenSizeDlg(QWidget* parent, QSize desktop) : QDialog(parent), m_desktop(desktop) {
  velmSetupDialog(this, "ｽｸﾘｰﾝｻｲｽﾞ変更", 159, 101);
  velmCreateGroup(this, "画面ﾓｰﾄﾞ", 7, 7, 145, 62);
  const char* texts[3] = {"VGA( 640x480 )", "XGA( 1024x768 )", "最大化"};
  for (int i = 0; i < 3; ++i) {
    m_pButtons[i] = velmCreateControl<QRadioButton>(this, IDC_VGA + i, 17, 20 + 15 * i, 120, 10);
    m_pButtons[i]->setText(QString::fromUtf8(texts[i]));
  }
  QPushButton* ok = velmCreateButton(this, IDOK, "OK", 47, 80, 50, 14);
  QPushButton* cancel = velmCreateButton(this, IDCANCEL, "ｷｬﾝｾﾙ", 102, 80, 50, 14);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  OnInitDialog();
}

bool CScreenSizeDlg::DesktopHoldsXGA(QSize desktop) {
  // Either side too small is enough to keep the window from fitting; a desktop of exactly
  // 1024 x 768 has no room left for the window's frame and the control panel.
  return desktop.width() > 1024 && desktop.height() > 768;
}

void CScreenSizeDlg::OnInitDialog() {
  m_pButtons[0]->setChecked(true);
  QSize desktop = m_desktop;
  if (desktop.isEmpty())
    if (const QScreen* screen = QGuiApplication::primaryScreen()) desktop = screen->geometry().size();
  m_pButtons[1]->setEnabled(DesktopHoldsXGA(desktop));
}

void CScreenSizeDlg::OnOK() {
  for (int i = 0; i < 3; ++i)
    if (m_pButtons[i]->isChecked()) m_iMode = i;
  accept();
}
