/*
 * Shows a message in a dialog with a do-not-show-again box. The dialog grows to fit wrapped text,
 * and a disabled Cancel turns every way of closing it into OK. Ask hands the question to
 * velmConfirm under the settings name. ShowText sets the text, resets the state through
 * OnInitDialog, then runs the dialog modally and reports the box only when the answer is OK.
 */
#include "ConfirmDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "velmDialogLayout.h"
#include "velmUIServices.h"

namespace {

constexpr int kWidth = 235;
constexpr int kHeight = 83;
constexpr int kTextX = 7, kTextY = 7, kTextWidth = 221, kTextHeight = 42;

}  // namespace

CConfirmDlg::CConfirmDlg(QWidget* parent) : QDialog(parent) {
  velmSetupDialog(this, "確認ﾀﾞｲｱﾛｸﾞ", kWidth, kHeight);
  m_pText = velmCreateControl<QLabel>(this, IDC_MESSAGE, kTextX, kTextY, kTextWidth, kTextHeight);
  m_pText->setWordWrap(true);
  m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_pDontShow = velmCreateControl<QCheckBox>(this, IDC_DONT_SHOW, 7, 64, 100, 10);
  m_pDontShow->setText(QString::fromUtf8("今後、表示しない"));
  m_pOk = velmCreateButton(this, IDOK, "OK", 124, 62, 50, 14);
  m_pCancel = velmCreateButton(this, IDCANCEL, "ｷｬﾝｾﾙ", 178, 62, 50, 14);
  m_below = {m_pDontShow, m_pOk, m_pCancel};
  // The base tops are kept once here, so FitText always moves from them and repeated calls do not
  // add up their growth.
  for (QWidget* below : m_below) m_belowTops.push_back(below->y());
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
}

int CConfirmDlg::Ask(const char* name, UINT messageId) {
  m_strName = name;
  m_nMessageId = messageId;
  // The last argument is true when Cancel is disabled.
  return velmConfirm(name, messageId, !m_bCancelEnabled) ? IDOK : IDCANCEL;
}

int CConfirmDlg::ShowText(const CString& text, bool& dontShowAgain) {
  m_strText = text;
  OnInitDialog();
  const int result = exec() == QDialog::Accepted ? IDOK : IDCANCEL;
  // A ticked box is reported only with IDOK; cancelling drops it.
  dontShowAgain = result == IDOK && m_bDontShowAgain;
  return result;
}

void CConfirmDlg::OnInitDialog() {
  m_pText->setText(QString::fromUtf8(m_strText.str().c_str()));
  FitText();
  m_pDontShow->setChecked(false);
  m_pCancel->setEnabled(m_bCancelEnabled);
  // The flag is reset here, so each run starts unticked and is set only by OnOK.
  m_bDontShowAgain = false;
}

void CConfirmDlg::FitText() {
  // A message longer than its area would be cut off before the user answers: the area and the
  // dialog grow to the wrapped text, the box and the buttons moving down with them.
  const QRect area = velmDialogRect(kTextX, kTextY, kTextWidth, kTextHeight);
  // With a text needing 70 px in a 56 px area, grow is 14; a text that fits gives 0, so the dialog
  // never shrinks below its base size.
  const int grow = std::max(0, m_pText->heightForWidth(area.width()) - area.height());
  m_pText->setGeometry(area.adjusted(0, 0, 0, grow));
  for (std::size_t i = 0; i < m_below.size(); ++i) m_below[i]->move(m_below[i]->x(), m_belowTops[i] + grow);
  setFixedSize(velmDialogRect(0, 0, kWidth, kHeight).size() + QSize(0, grow));
}

void CConfirmDlg::OnOK() {
  m_bDontShowAgain = m_pDontShow->isChecked();
  accept();
}

void CConfirmDlg::reject() {
  // With Cancel enabled this is a normal cancel; otherwise it accepts without reading the box, so
  // the do-not-show-again flag stays false.
  if (m_bCancelEnabled)
    QDialog::reject();
  else
    accept();
}
