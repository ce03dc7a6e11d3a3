// The confirmation dialog: a string-table message with a do-not-show-again box, asked under a
// name (a key of the settings section WARNING). Once the box was ticked on OK the key holds
// "No", and any text in the key skips the dialog as if it had been accepted.
#pragma once

#include <QDialog>
#include <vector>

#include "mfc/cstring.h"
#include "win/types.h"

class QCheckBox;
class QLabel;
class QPushButton;

class CConfirmDlg : public QDialog {
 public:
  enum { IDD = 109, IDC_MESSAGE = 1034, IDC_DONT_SHOW = 1035 };

  explicit CConfirmDlg(QWidget* parent = nullptr);

  // IDOK when skipped or accepted, else the dialog's result (velmConfirm). The question goes
  // through the UI services, whose program side shows this dialog (ShowText).
  int Ask(const char* name, UINT messageId);

  // Runs the dialog with the text; dontShowAgain tells whether the box was ticked on OK.
  int ShowText(const CString& text, bool& dontShowAgain);

  CString m_strName;
  UINT m_nMessageId = 0;
  bool m_bCancelEnabled = true;

 protected:
  void OnInitDialog();
  void OnOK();
  // Sizes the text area (and the dialog) to the wrapped message.
  void FitText();
  // With Cancel disabled the window's own close and Escape count as OK.
  void reject() override;

 private:
  QLabel* m_pText = nullptr;
  QCheckBox* m_pDontShow = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;
  std::vector<QWidget*> m_below;  // the check box and the buttons, under the text
  std::vector<int> m_belowTops;   // their tops for a message that fits
  CString m_strText;
  bool m_bDontShowAgain = false;
};
