#include "velmDialogs.h"

#include "ui/AboutDlg.h"
#include "ui/ScreenSizeDlg.h"
#include "ui/TakeInfoDlg.h"
#include "ui/velmConfigPropertySheet.h"
#include "velmStringTable.h"

bool velmRunSettingsSheet(QWidget* parent) {
  CvelmConfigPropertySheet sheet(IDS_SETTINGS_CAPTION, parent, 0);
  return sheet.exec() == QDialog::Accepted;
}

bool velmRunScreenSizeDialog(QWidget* parent, int& mode) {
  // The dialog always opens on VGA.
  CScreenSizeDlg dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  mode = dialog.m_iMode;
  return true;
}

void velmRunAboutBox(QWidget* parent) {
  CAboutDlg dialog(parent);
  dialog.exec();
}

bool velmRunTakeInfoDialog(QWidget* parent, BYTE& flags) {
  CTakeInfoDlg dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The dialog's two bits become the take's bits 0 and 1; the sound-track bits stay.
  flags = static_cast<BYTE>((flags & ~0x03) | (dialog.m_byFlags & 0x03));
  return true;
}
