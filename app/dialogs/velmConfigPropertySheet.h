// The settings sheet: one page, the device page, with the sheet's OK and Cancel. OK has the
// page write its settings; Cancel writes nothing.
#pragma once

#include <QDialog>

#include "win/types.h"

class CvelmPropPage_Device;
class QTabWidget;

class CvelmConfigPropertySheet : public QDialog {
 public:
  // Caption from the string table; selectPage: the page shown first.
  CvelmConfigPropertySheet(UINT captionId, QWidget* parent = nullptr, UINT selectPage = 0);

  CvelmPropPage_Device* GetDevicePage() const { return m_pDevicePage; }

 protected:
  void OnOK();

 private:
  QTabWidget* m_pTabs = nullptr;
  CvelmPropPage_Device* m_pDevicePage = nullptr;
};
