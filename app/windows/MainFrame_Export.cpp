// The main frame's movie export: the command with its confirmation and save dialog, the writer
// and the export image, one frame per step of the render thread, and the end of the export.
#include <QMetaObject>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "DIBCanvas.h"
#include "DIBImage.h"
#include "DShowMakeMovieByVFW32.h"
#include "MainFrame.h"
#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "TakeData.h"
#include "ExportProgressDlg.h"
#include "LayerSelectView.h"
#include "velmPictureWidget.h"
#include "velmApp.h"
#include "velmCommandIds.h"
#include "velmFileReport.h"
#include "velmScreenView.h"
#include "velmStringTable.h"
#include "velmTakePlayerFrm.h"
#include "velmUIServices.h"
#include "win/gdi/gdi.h"

namespace {

void LogError(const char* text, const char* detail = nullptr) {
  if (g_pScreenView && g_pScreenView->GetEngine() && g_pScreenView->GetEngine()->GetLogger())
    g_pScreenView->GetEngine()->GetLogger()->WriteMessage(0, text, detail);
}

// The writer, remembering whether the user cancelled its compressor choice, so that a file that
// cannot be created is told apart from a cancel.
class ExportWriter : public CDShowMakeMovieByVFW32 {
 public:
  BOOL OnNotifyCompressConfig(HWND parent) override {
    const BOOL chosen = CDShowMakeMovieByVFW32::OnNotifyCompressConfig(parent);
    m_bCancelled = !chosen;
    return chosen;
  }
  bool m_bCancelled = false;
};

}  // namespace

void CMainFrame::OnMovieExport() {
  TakeData* take = GetTakeData();
  if (!take || take->GetEventCount() == 0 || m_byTakeState != kTakeIdle) return;
  if (take->GetSoundFilePath().IsEmpty() && !velmConfirm("EXPORT_MOVIE", IDS_EXPORT_NO_SOUND, false)) return;
  const std::string path = AskSavePath(ID_MOVIE_EXPORT, nullptr);
  if (path.empty()) return;
  if (FAILED(BeginMovieExport(path.c_str()))) {
    if (m_bExportFailed.exchange(false)) {
      if (CvelmApp* app = velmGetApp()) app->ShowMessage(IDS_EXPORT_WRITE_FAILED, MB_ICONEXCLAMATION);
    }
    return;
  }
  CExportProgressDlg dialog(g_pScreenView ? g_pScreenView->GetOutputWindow() : nullptr);
  dialog.SetFileName(path.c_str());
  dialog.SetTakeLength(take->GetLength());
  dialog.SetCancelHandler([this] { m_bExportCancelled = true; });
  m_pExportDialog = &dialog;
  // The end of the export may have come before the dialog runs.
  if (m_byTakeState == kTakeExporting) dialog.exec();
  m_pExportDialog = nullptr;
  // A frame that could not be written ended the export; the show goes on and the user is told.
  if (m_bExportFailed.exchange(false)) {
    if (CvelmApp* app = velmGetApp()) app->ShowMessage(IDS_EXPORT_WRITE_FAILED, MB_ICONEXCLAMATION);
  }
}

HRESULT CMainFrame::BeginMovieExport(const char* path) {
  TakeData* take = GetTakeData();
  if (!path || !take || !g_pScreenView || !g_pScreenView->GetEngine()) return E_FAIL;
  CvelmApp* app = velmGetApp();
  const int size = static_cast<int>(g_pScreenView->GetOffscreenSize());
  if (size <= 0) return E_FAIL;

  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = size;
  header.biHeight = size;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(size) * static_cast<DWORD>((size * 3 + 3) & ~3);
  auto image = std::make_unique<CDIBImage>();
  try {
    if (!image->CreateFromHeader(&header, nullptr)) return E_FAIL;
  } catch (const CDIBResourceException&) {
    return E_FAIL;
  }

  int width = 320, height = 240;
  const CString sizeText = app ? app->GetSettingString("Export", "size", "") : CString();
  if (!sizeText.IsEmpty() && (std::sscanf(sizeText, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)) {
    width = 320;
    height = 240;
  }
  const int fpsSetting = app ? app->GetSettingInt("Export", "fps", 0) : 0;
  const DWORD fps = fpsSetting == 1 ? 30 : fpsSetting == 2 ? 60 : 24;

  const CString sound = take->GetSoundFilePath();
  auto writer = std::make_unique<ExportWriter>();
  writer->SetFramePerSec(fps);
  writer->SetSoundTrackPath(sound);
  writer->SetSoundTimeLength(static_cast<float>(take->GetLength()) * 0.01f);
  BeginModalState();
  const BOOL created = writer->CreateFileA(path, width, height, reinterpret_cast<HWND>(this));
  EndModalState();
  if (!created) {
    // A cancelled compressor choice changes nothing; a file that cannot be made is said so.
    if (!writer->m_bCancelled) {
      velmLogFileFailure("Can not create the movie file", path, writer->GetOsError());
      m_bExportFailed = true;
    }
    return E_FAIL;
  }
  m_pExportImage = std::move(image);
  m_pMovieWriter = std::move(writer);
  m_strExportPath = path;
  m_bExportCancelled = false;
  m_bExportFailed = false;

  CQelRenderEngine* engine = g_pScreenView->GetEngine();
  engine->AllHide(0);
  engine->AllHide(1);
  SetCurrentLayer(nullptr);
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->ClearPublicSlots();
  g_pScreenView->m_fExportStep = 1.0f / static_cast<float>(fps);
  take->BeginPlayback(0.0f);
  // The first frame shows the take's opening state, not the hidden output.
  take->PlayOpening();
  SetTakeState(kTakeExporting);
  g_pScreenView->BeginExport(m_pExportImage.get(), sound.IsEmpty() ? nullptr : static_cast<const char*>(sound));
  return 0;
}

bool CMainFrame::WriteExportFrame(float time) {
  CDShowMakeMovieByVFW32* writer = m_pMovieWriter.get();
  if (!writer || !m_pExportImage || !m_pExportImage->IsCreated()) return false;
  // The movie ends with the frame at the take's length; the step after it only ends the take.
  if (static_cast<int>(time * 100.0f + 0.01f) > GetTakeData()->GetLength()) return true;
  CDIBCanvas canvas;
  if (!canvas.Create(writer->GetWidth(), writer->GetHeight(), 24)) return false;
  CDIBImage frame;
  if (!frame.CreateFromBitmap(canvas.GetBitmap())) return false;
  DIBSurface* target = frame.SelectIntoDC();
  DIBSurface* source = m_pExportImage->SelectIntoDC();
  bool written = false;
  if (target && source) {
    const DIBSurface from = *source;
    target->stretchMode = HALFTONE;
    DIBStretchBlt(*target, 0, 0, writer->GetWidth(), writer->GetHeight(), from, 0, 0, m_pExportImage->GetWidth(),
                  m_pExportImage->GetHeight(), SRCCOPY);
    written = writer->WriteStream(reinterpret_cast<DWORD*>(frame.GetBits())) == 0;
  }
  m_pExportImage->DeselectFromDC();
  frame.DeselectFromDC();
  if (!written) {
    LogError("Can not write the movie frame", m_strExportPath);
    m_bExportFailed = true;
  }
  return written;
}

bool CMainFrame::PlayExportTake(float time) {
  if (m_bExportCancelled) return false;
  return GetTakeData()->Play(time, true);
}

void CMainFrame::EndMovieExport() {
  if (m_pMovieWriter) {
    // Cancel ends the take like its end, so the movie so far is stored; a movie with a failed
    // write is not, and the partial file is gone (a fifo or device named as the target stays).
    if (!m_pMovieWriter->Close()) {
      struct stat st{};
      const bool special = ::stat(m_strExportPath, &st) == 0 && !S_ISREG(st.st_mode);
      velmLogFileFailure(special ? "The movie could not be written whole"
                                 : "The movie could not be stored; the partial file was removed",
                         m_strExportPath, m_pMovieWriter->GetOsError());
      m_bExportFailed = true;
    }
    m_pMovieWriter.reset();
  }
  // The rest belongs to the UI thread, where Cancel may already have closed the dialog: the
  // dialog is ended only while it still runs.
  QMetaObject::invokeMethod(
      this,
      [this] {
        SetTakeState(kTakeIdle);
        if (m_pExportDialog) m_pExportDialog->done(IDOK);
        if (m_pLayerSelectView) m_pLayerSelectView->Refresh();
        UpdateCommandStates();
      },
      Qt::QueuedConnection);
}
