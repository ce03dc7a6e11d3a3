// The take-file information dialog, asked when a take file is saved: whether the scene bank
// (bit 0) and the media set (bit 1) are stored with the take.
#pragma once

#include <QDialog>

#include "win/types.h"

class QCheckBox;

class CTakeInfoDlg : public QDialog {
 public:
  enum { IDD = 107, IDC_WITH_SCENES = 1019, IDC_WITH_MEDIA = 1020 };

  explicit CTakeInfoDlg(QWidget* parent = nullptr);

  // Set on OK: bit 0 the scene bank, bit 1 the media set.
  BYTE m_byFlags = 0;

 protected:
  void OnOK();

 private:
  QCheckBox* m_pScenes = nullptr;
  QCheckBox* m_pMedia = nullptr;
};
