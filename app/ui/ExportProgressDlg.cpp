/*
 * The modal progress dialog of a movie export. On its first show, OnInitDialog sizes the bar to
 * the take length and starts a 1 ms timer. Each tick moves the bar to the screen view's time and
 * lets the engine do its idle work. Cancel stops the timer, calls the cancel callback when one is
 * set, and closes the dialog as rejected.
 */
#include "ExportProgressDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "QelRenderEngine.h"
#include "velmScreenView.h"

CExportProgressDlg::CExportProgressDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("ﾑｰﾋﾞｰ出力"));
  setModal(true);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8("出力ファイル"), this), 0, 0);
  m_pFileName = new QLabel(this);
  m_pFileName->setObjectName("file");
  layout->addWidget(m_pFileName, 0, 1, 1, 2);
  m_pProgress = new QProgressBar(this);
  m_pProgress->setTextVisible(false);
  layout->addWidget(m_pProgress, 1, 0, 1, 3);
  auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
  cancel->setObjectName("cancel");
  layout->addWidget(cancel, 2, 2);
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  m_timer.setInterval(1);
  connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  resize(412, 122);
}

void CExportProgressDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_bInitialized) OnInitDialog();
}

void CExportProgressDlg::OnInitDialog() {
  m_bInitialized = true;
  m_pFileName->setText(QString::fromUtf8(static_cast<const char*>(m_strFileName)));
  // The bar's range must stay within what a 16-bit control holds.
  m_iShift = 0;
  while ((m_iTakeLength >> m_iShift) > 32000) ++m_iShift;
  // Example: a length of 100000 needs shift 2 (50000, then 25000). The time in hundredths gets the
  // same shift in OnTimer, so both sides are scaled alike.
  m_pProgress->setRange(0, m_iTakeLength >> m_iShift);
  m_pProgress->setValue(0);
  m_timer.start();
}

void CExportProgressDlg::OnTimer() {
  if (g_pScreenView) {
    const int hundredths = static_cast<int>(g_pScreenView->m_fTime.load() * 100.0f);
    // Clamped so a time past the end leaves the bar full instead of out of range.
    m_pProgress->setValue(std::min(m_pProgress->maximum(), hundredths >> m_iShift));
    if (CQelRenderEngine* engine = g_pScreenView->GetEngine()) engine->OnIdle();
  }
}

void CExportProgressDlg::OnCancel() {
  m_timer.stop();
  if (m_onCancel) m_onCancel();
  done(QDialog::Rejected);
}
