// The main frame's movie export: the command with its confirmation, save dialog and progress
// dialog. The export itself (the writer, the export image, the frames and the take on the
// render thread) is its own object, velmMovieExport, which touches no window; the main frame's
// export operations forward to it.
#include <QObject>
#include <QPointer>

#include "DIBImage.h"
#include "ExportProgressDlg.h"
#include "LayerSelectView.h"
#include "MainFrame.h"
#include "TakeData.h"
#include "velmCommandIds.h"
#include "velmMessage.h"
#include "velmMovieExport.h"
#include "velmPictureWidget.h"
#include "velmScreenView.h"
#include "velmSettings.h"
#include "velmStringTable.h"
#include "velmTakePlayerFrm.h"
#include "velmUIServices.h"

velmMovieExport* CMainFrame::GetMovieExport() {
  if (!m_pMovieExport && m_pScreenView) {
    m_pMovieExport = std::make_unique<velmMovieExport>(*m_pShow, *m_pScreenView);
    connect(m_pMovieExport.get(), &velmMovieExport::finished, this, [this] {
      if (m_pLayerSelectView) m_pLayerSelectView->Refresh();
      UpdateCommandStates();
    });
  }
  return m_pMovieExport.get();
}

void CMainFrame::OnMovieExport() {
  TakeData* take = GetTakeData();
  if (!take || take->GetEventCount() == 0 || GetTakeState() != kTakeIdle) return;
  if (take->GetSoundFilePath().IsEmpty() && !velmConfirm("EXPORT_MOVIE", IDS_EXPORT_NO_SOUND, false)) return;
  const std::string path = AskSavePath(ID_MOVIE_EXPORT, nullptr);
  if (path.empty()) return;
  velmMovieExport* exporter = GetMovieExport();
  if (!exporter) return;
  if (FAILED(BeginMovieExport(path.c_str()))) {
    if (exporter->TakeFailure()) velmShowMessage(IDS_EXPORT_WRITE_FAILED, MB_ICONEXCLAMATION);
    return;
  }
  CExportProgressDlg dialog(m_pScreenView->GetOutputWindow(), m_pScreenView);
  dialog.SetFileName(path.c_str());
  dialog.SetTakeLength(take->GetLength());
  dialog.SetCancelHandler([exporter] { exporter->Cancel(); });
  // The end reaches this thread queued, so it cannot come before the dialog runs; Cancel may
  // have closed the dialog already.
  const QMetaObject::Connection ended =
      connect(exporter, &velmMovieExport::finished, &dialog, [&dialog] { dialog.done(IDOK); });
  // Closing the program while the dialog runs stops and frees the export.
  const QPointer<velmMovieExport> alive(exporter);
  if (exporter->IsRunning()) dialog.exec();
  disconnect(ended);
  // A frame that could not be written ended the export; the show goes on and the user is told.
  if (alive && alive->TakeFailure()) velmShowMessage(IDS_EXPORT_WRITE_FAILED, MB_ICONEXCLAMATION);
}

HRESULT CMainFrame::BeginMovieExport(const char* path) {
  velmMovieExport* exporter = GetMovieExport();
  if (!exporter) return E_FAIL;
  velmSettings* settings = velmGetSettings();
  const CString size = settings ? settings->GetSettingString("Export", "size", "") : CString();
  const velmMovieExport::Format format =
      velmMovieExport::FormatOf(size, settings ? settings->GetSettingInt("Export", "fps", 0) : 0);
  // The compressor dialog runs inside the main frame's modal state.
  BeginModalState();
  const HRESULT hr = exporter->Begin(path, format, reinterpret_cast<HWND>(this));
  EndModalState();
  return hr;
}

bool CMainFrame::WriteExportFrame(float time) {
  velmMovieExport* exporter = m_pMovieExport.get();
  return exporter && exporter->WriteFrame(time);
}

bool CMainFrame::PlayExportTake(float time) {
  velmMovieExport* exporter = m_pMovieExport.get();
  return exporter && exporter->PlayTake(time);
}

void CMainFrame::EndMovieExport() {
  if (m_pMovieExport) m_pMovieExport->OnEnded();
}

CDIBImage* CMainFrame::GetExportImage() const { return m_pMovieExport ? m_pMovieExport->GetImage() : nullptr; }
