/*
 * A confirmation dialog with a message, a "don't show again" box and OK and Cancel. Ask skips the
 * prompt when the WARNING setting under name holds any text; otherwise it asks through the UI
 * services and, after an accept with the box ticked, stores "No" there. ShowText instead runs this
 * dialog modally: OnInitDialog resets the text, the box and Cancel before exec, and OnOK reads the
 * box only on OK.
 */
#include "ConfirmDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "velmApp.h"
#include "velmDialogLayout.h"
#include "velmStringTable.h"
#include "velmUIServices.h"

CConfirmDlg::CConfirmDlg(QWidget* parent) : QDialog(parent) {
  velmSetupDialog(this, "確認ﾀﾞｲｱﾛｸﾞ", 235, 83);
  m_pText = velmCreateControl<QLabel>(this, IDC_MESSAGE, 7, 7, 221, 42);
  m_pText->setWordWrap(true);
  m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_pDontShow = velmCreateControl<QCheckBox>(this, IDC_DONT_SHOW, 7, 64, 100, 10);
  m_pDontShow->setText(QString::fromUtf8("今後、表示しない"));
  QPushButton* ok = velmCreateButton(this, IDOK, "OK", 124, 62, 50, 14);
  m_pCancel = velmCreateButton(this, IDCANCEL, "ｷｬﾝｾﾙ", 178, 62, 50, 14);
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
}

int CConfirmDlg::Ask(const char* name, UINT messageId) {
  m_strName = name;
  m_nMessageId = messageId;
  CvelmApp* app = velmGetApp();
  if (app && !app->GetSettingString("WARNING", name, "").IsEmpty()) return IDOK;
  bool dontShowAgain = false;
  const bool accepted = velmUIServices().Confirm(velmLoadString(messageId).str(), !m_bCancelEnabled, dontShowAgain);
  if (!accepted) return IDCANCEL;
  // Only an accepted dialog remembers the choice.
  if (dontShowAgain && app) app->SetSettingString("WARNING", name, "No");
  return IDOK;
}

int CConfirmDlg::ShowText(const CString& text, bool& dontShowAgain) {
  m_strText = text;
  OnInitDialog();
  const int result = exec() == QDialog::Accepted ? IDOK : IDCANCEL;
  // A cancelled dialog always reports false here, whatever the box showed.
  dontShowAgain = result == IDOK && m_bDontShowAgain;
  return result;
}

void CConfirmDlg::OnInitDialog() {
  m_pText->setText(QString::fromUtf8(m_strText.str().c_str()));
  m_pDontShow->setChecked(false);
  m_pCancel->setEnabled(m_bCancelEnabled);
  m_bDontShowAgain = false;
}

void CConfirmDlg::OnOK() {
  m_bDontShowAgain = m_pDontShow->isChecked();
  accept();
}

// With Cancel disabled, Escape or closing the window counts as OK; the box is not read then, so
// m_bDontShowAgain keeps the false that OnInitDialog set.
void CConfirmDlg::reject() {
  if (m_bCancelEnabled)
    QDialog::reject();
  else
    accept();
}
