/*
 * Builds the take-file information dialog: two wrapping check boxes, each in its own group. OnOK
 * packs their states into m_byFlags (scenes bit 0, media bit 1) and then accepts.
 */
#include "TakeInfoDlg.h"

#include <QCheckBox>
#include <QPushButton>

#include "velmDialogLayout.h"
#include "velmUIServices.h"

CTakeInfoDlg::CTakeInfoDlg(QWidget* parent) : QDialog(parent) {
  velmSetupDialog(this, "ﾃｲｸﾌｧｲﾙ情報ﾀﾞｲｱﾛｸﾞ", 119, 89);
  velmCreateGroup(this, "ｼｰﾝ", 7, 4, 105, 31);
  m_pScenes = velmCreateControl<velmWrapButton<QCheckBox>>(this, IDC_WITH_SCENES, 13, 15, 96, 18);
  m_pScenes->setText(QString::fromUtf8("ｼｰﾝ情報をﾃｲｸﾌｧｲﾙに含める"));
  velmCreateGroup(this, "ﾒﾃﾞｨｱ", 7, 37, 105, 31);
  m_pMedia = velmCreateControl<velmWrapButton<QCheckBox>>(this, IDC_WITH_MEDIA, 13, 48, 96, 18);
  m_pMedia->setText(QString::fromUtf8("ﾒﾃﾞｨｱ情報をﾃｲｸﾌｧｲﾙに含める"));
  QPushButton* ok = velmCreateButton(this, IDOK, "OK", 7, 72, 50, 14);
  QPushButton* cancel = velmCreateButton(this, IDCANCEL, "ｷｬﾝｾﾙ", 62, 72, 50, 14);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTakeInfoDlg::OnOK() {
  // Nothing checks the boxes beforehand, so OK with no clicks gives 0, and media alone gives 2.
  m_byFlags = static_cast<BYTE>((m_pScenes->isChecked() ? 1 : 0) | (m_pMedia->isChecked() ? 2 : 0));
  accept();
}
