/*
 * Confirmations use the program's own dialog, with Cancel disabled for a notice, which always
 * counts as accepted; folder status lines use the picker's shortening.
 */
#include "velmQtUIServices.h"

#include "ConfirmDlg.h"
#include "FolderPicker.h"

bool velmQtUIServices::Confirm(const std::string& text, bool notice, bool& dontShowAgain) {
  CConfirmDlg dialog;
  dialog.m_bCancelEnabled = !notice;
  const int result = dialog.ShowText(CString(text.c_str()), dontShowAgain);
  return notice || result == IDOK;
}

std::string velmQtUIServices::FolderStatus(const std::string& path) const { return CFolderPicker::ShortenPath(path); }
