/*
 * Shows a movie export's progress, with the output file name, a bar and Cancel. A 1 ms timer moves
 * the bar from the view's clock and paints the view's Flash pictures meanwhile. SetFileName and
 * SetTakeLength must be called before the dialog is first shown, because OnInitDialog reads them
 * on that first show. Cancel, Escape and closing the window all go through OnCancel, which stops
 * the timer and runs the cancel handler before the dialog ends.
 */
#include "ExportProgressDlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "QelRenderEngine.h"
#include "velmDialogLayout.h"
#include "velmScreenView.h"
#include "velmUIServices.h"

CExportProgressDlg::CExportProgressDlg(QWidget* parent, velmScreenView* view) : QDialog(parent), m_pView(view) {
  velmSetupDialog(this, "ﾑｰﾋﾞｰ出力", 206, 61);
  setModal(true);
  velmCreateLabel(this, "出力ファイル", 7, 7, 44, 8);
  m_pFileName = velmCreateControl<QLabel>(this, IDC_FILE, 54, 7, 145, 8);
  m_pProgress = velmCreateControl<QProgressBar>(this, IDC_PROGRESS, 7, 20, 192, 12);
  m_pProgress->setTextVisible(false);
  QPushButton* cancel = velmCreateButton(this, IDCANCEL, "ｷｬﾝｾﾙ", 149, 40, 50, 14);
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  m_timer.setInterval(1);
  connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CExportProgressDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // It runs only on the first show, so showing the dialog again keeps its shift and restarts no
  // timer.
  if (!m_bInitialized) OnInitDialog();
}

void CExportProgressDlg::OnInitDialog() {
  m_bInitialized = true;
  // A long path keeps its folder's start and the file name; the whole path is in the tooltip.
  const QString path = QString::fromUtf8(static_cast<const char*>(m_strFileName));
  m_pFileName->setText(QFontMetrics(m_pFileName->font()).elidedText(path, Qt::ElideMiddle, m_pFileName->width()));
  m_pFileName->setToolTip(path);
  // The bar's range must stay within what a 16-bit control holds.
  m_iShift = 0;
  while ((m_iTakeLength >> m_iShift) > 32000) ++m_iShift;
  m_pProgress->setRange(0, m_iTakeLength >> m_iShift);
  m_pProgress->setValue(0);
  m_timer.start();
}

void CExportProgressDlg::OnTimer() {
  if (m_pView) {
    // The clock is in seconds and the length in hundredths; the same shift scales the reading, and
    // the maximum clamps it.
    const int hundredths = static_cast<int>(m_pView->m_fTime.load() * 100.0f);
    m_pProgress->setValue(std::min(m_pProgress->maximum(), hundredths >> m_iShift));
    m_pView->PaintFlashPictures();
  }
}

void CExportProgressDlg::OnCancel() {
  // The timer stops first, so no more ticks paint the view while the handler stops the export.
  m_timer.stop();
  if (m_onCancel) m_onCancel();
  done(QDialog::Rejected);
}
