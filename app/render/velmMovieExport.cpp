#include "velmMovieExport.h"

#include <sys/stat.h>

#include <cstdio>

#include "DIBCanvas.h"
#include "DIBImage.h"
#include "DShowMakeMovieByVFW32.h"
#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "Take.h"
#include "TakeData.h"
#include "velmUiCall.h"
#include "velmEngineDoor.h"
#include "velmFileReport.h"
#include "velmScreenView.h"
#include "velmShow.h"
#include "win/gdi/gdi.h"

namespace {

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

velmMovieExport::Format velmMovieExport::FormatOf(const char* sizeText, int fpsSetting) {
  Format format;
  if (sizeText && *sizeText &&
      (std::sscanf(sizeText, "%dx%d", &format.width, &format.height) != 2 || format.width <= 0 ||
       format.height <= 0)) {
    format.width = 320;
    format.height = 240;
  }
  format.fps = fpsSetting == 1 ? 30 : fpsSetting == 2 ? 60 : 24;
  return format;
}

velmMovieExport::velmMovieExport(velmShow& show, velmScreenView& view, QObject* parent)
    : QObject(parent), m_show(show), m_view(view) {
}

velmMovieExport::~velmMovieExport() { Stop(); }

HRESULT velmMovieExport::Begin(const char* path, const Format& format, HWND parent) {
  Take* take = m_show.GetTake();
  if (!path || !take || !m_view.GetEngine() || m_bRunning) return E_FAIL;
  const int size = static_cast<int>(m_view.GetOffscreenSize());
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

  const CString sound = take->GetData()->GetSoundFilePath();
  auto writer = std::make_unique<ExportWriter>();
  writer->SetFramePerSec(format.fps);
  writer->SetSoundTrackPath(sound);
  writer->SetSoundTimeLength(static_cast<float>(take->GetData()->GetLength()) * 0.01f);
  if (!writer->CreateFileA(path, format.width, format.height, parent)) {
    // A cancelled compressor choice changes nothing; a file that cannot be made is said so.
    if (!writer->m_bCancelled) {
      velmLogFileFailure("Can not create the movie file", path, writer->GetOsError());
      m_bFailed = true;
    }
    return E_FAIL;
  }
  m_pImage = std::move(image);
  m_pWriter = std::move(writer);
  m_strPath = path;
  m_bCancelled = false;
  m_bFailed = false;
  m_bRunning = true;

  m_view.m_fExportStep = 1.0f / static_cast<float>(format.fps);
  take->BeginExport([&] {
    m_view.BeginExport(m_pImage.get(), sound.IsEmpty() ? nullptr : static_cast<const char*>(sound), this);
  });
  return 0;
}

bool velmMovieExport::WriteFrame(float time) {
  CDShowMakeMovieByVFW32* writer = m_pWriter.get();
  if (!writer || !m_pImage || !m_pImage->IsCreated()) return false;
  // The movie ends with the frame at the take's length; the step after it only ends the take.
  if (static_cast<int>(time * 100.0f + 0.01f) > m_show.GetTakeData()->GetLength()) return true;
  CDIBCanvas canvas;
  if (!canvas.Create(writer->GetWidth(), writer->GetHeight(), 24)) return false;
  CDIBImage frame;
  if (!frame.CreateFromBitmap(canvas.GetBitmap())) return false;
  DIBSurface* target = frame.SelectIntoDC();
  DIBSurface* source = m_pImage->SelectIntoDC();
  bool written = false;
  if (target && source) {
    const DIBSurface from = *source;
    target->stretchMode = HALFTONE;
    DIBStretchBlt(*target, 0, 0, writer->GetWidth(), writer->GetHeight(), from, 0, 0, m_pImage->GetWidth(),
                  m_pImage->GetHeight(), SRCCOPY);
    written = writer->WriteStream(reinterpret_cast<DWORD*>(frame.GetBits())) == 0;
  }
  m_pImage->DeselectFromDC();
  frame.DeselectFromDC();
  if (!written) {
    CQelRenderEngine* engine = m_view.GetEngine();
    if (engine && engine->GetLogger()) engine->GetLogger()->WriteMessage(0, "Can not write the movie frame", m_strPath);
    m_bFailed = true;
  }
  return written;
}

bool velmMovieExport::PlayTake(float time) {
  if (m_bCancelled) return false;
  Take* take = m_show.GetTake();
  return take && take->PlayExport(time);
}

void velmMovieExport::CloseWriter() {
  if (!m_pWriter) return;
  // Cancel ends the take like its end, so the movie so far is stored; a movie with a failed
  // write is not, and the partial file is gone (a fifo or device named as the target stays).
  if (!m_pWriter->Close()) {
    struct stat st{};
    const bool special = ::stat(m_strPath, &st) == 0 && !S_ISREG(st.st_mode);
    velmLogFileFailure(special ? "The movie could not be written whole"
                               : "The movie could not be stored; the partial file was removed",
                       m_strPath, m_pWriter->GetOsError());
    m_bFailed = true;
  }
  m_pWriter.reset();
}

void velmMovieExport::customEvent(QEvent* event) {
  if (!velmUiCall::Run(event)) QObject::customEvent(event);
}

void velmMovieExport::OnEnded() {
  CloseWriter();
  // The rest belongs to the UI thread.
  velmUiCall::Post(this, [this] { Finish(); });
}

void velmMovieExport::Stop() {
  if (!m_bRunning) return;
  {
    // No frame runs while the view leaves export mode and the writer closes.
    velmEngineDoor::Hold hold(m_view.GetEngineDoor(), "stop the export");
    if (m_view.IsExporting(this)) {
      m_view.EndExport();
      CloseWriter();
    }
  }
  Finish();
}

void velmMovieExport::Finish() {
  if (!m_bRunning.exchange(false)) return;
  if (Take* take = m_show.GetTake()) take->EndExport();
  emit finished(m_bFailed.load());
}
