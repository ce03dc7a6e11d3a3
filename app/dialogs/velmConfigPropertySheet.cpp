#include "velmConfigPropertySheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "velmPropPage_Device.h"
#include "velmStringTable.h"
#include "velmUIServices.h"

CvelmConfigPropertySheet::CvelmConfigPropertySheet(UINT captionId, QWidget* parent, UINT selectPage)
    : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(velmLoadString(captionId).str().c_str()));
  auto* layout = new QVBoxLayout(this);
  m_pTabs = new QTabWidget(this);
  m_pDevicePage = new CvelmPropPage_Device(m_pTabs);
  m_pTabs->addTab(m_pDevicePage, QString::fromUtf8(m_pDevicePage->Caption()));
  m_pTabs->setCurrentIndex(static_cast<int>(selectPage));
  layout->addWidget(m_pTabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(IDOK));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(IDCANCEL));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("ｷｬﾝｾﾙ"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CvelmConfigPropertySheet::OnOK() {
  // Settings that could not be stored take no effect at the next start either, so the sheet
  // closes as cancelled and nobody is told to restart for them.
  if (m_pDevicePage->OnOK())
    accept();
  else
    reject();
}
