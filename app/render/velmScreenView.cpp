#include "velmScreenView.h"

#include "velmUiCall.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "DIBImage.h"
#include "DShowCaptureCamera.h"
#include "QelCaptureMovieManager.h"
#include "QelFlashManager.h"
#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "QelTextureManager.h"
#include "QelValueBase.h"
#include "mfc/carray.h"
#include "mfc/cfile.h"
#include "mfc/cmemfile.h"
#include "mfc/cstorefile.h"
#include "velmAccelerator.h"
#include "velmMessage.h"
#include "velmSettings.h"
#include "velmFileReport.h"
#include "velmArcBall.h"
#include "velmFrameCadence.h"
#include "velmMovieExport.h"
#include "velmPictureWidget.h"
#include "velmShow.h"
#include "velmStringTable.h"
#include "velmUIServices.h"
#include "win/timer.h"
#include "win/winuser.h"

velmScreenView* g_pScreenView = nullptr;

namespace {

// How long the render thread waits at the door before it looks again whether it still runs.
constexpr std::chrono::milliseconds kDoorWait(25);
// How long a thumbnail request may wait for a render thread that cannot render.
constexpr DWORD kThumbnailStallMs = 2000;
// How often a failed device reset is tried again.
constexpr DWORD kResetRetryMs = 500;
// The idle work's cadence when nothing else wakes the loop: the render thread's frame time.
constexpr int kIdleCadenceMs = 25;

// A line of the log that is written whatever the trace level.
void LogLine(CQelRenderEngine* engine, const char* text) {
  if (CQelLogger* log = engine ? engine->GetLogger() : nullptr) log->WriteMessage(0, text);
}

void DispatchOneMessage(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents) {
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->processEvents(flags);
}

// A drop-down list closes itself on Esc's shortcut query, before the key press that follows is
// delivered to it: the key belongs to the popup it was sent to, whether or not it is still open.
bool InPopup(QObject* receiver) {
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window()->windowType() == Qt::Popup;
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window->type() == Qt::Popup;
  return false;
}

// Applies table 113 to every key of the UI thread and sends the command to the output window.
// An open menu or modal dialog runs its own loop and takes its keys first: Esc closes it and
// leaves the show alone, and no scene is recalled from behind a dialog.
class AcceleratorFilter : public QObject {
 public:
  explicit AcceleratorFilter(velmScreenView* view) : m_pView(view) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    velmUiCall::TakeOver(event);
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
      return QObject::eventFilter(watched, event);
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() || InPopup(watched))
      return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const WORD vk = velmVirtualKeyFromQt(key->key());
    const WORD command = vk ? velmTranslateAccelerator(vk, key->modifiers() & Qt::ShiftModifier,
                                                       key->modifiers() & Qt::ControlModifier)
                            : 0;
    if (!command) return QObject::eventFilter(watched, event);
    // The override query only claims the key, so that the key press itself follows.
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    if (!key->isAutoRepeat()) m_pView->MsgProc(nullptr, WM_COMMAND, command, 0);
    return true;
  }

 private:
  velmScreenView* m_pView;
};

}  // namespace

velmScreenView::velmScreenView() : m_pMediaManager(std::make_unique<MediaManager>()) {
  g_pScreenView = this;
  m_pMediaManager->SetFrame(this, &m_door);
  m_pMediaManager->SetSlotLoadedHandler([this](int category, int slot) { m_pHost->MediaSlotLoaded(category, slot); });
}

velmScreenView::~velmScreenView() {
  if (m_bRunning) {
    m_bRunning = 0;
    if (m_pRenderThread && m_pRenderThread->joinable()) m_pRenderThread->join();
  }
  if (m_pRenderThread && m_pRenderThread->joinable()) m_pRenderThread->join();
  Release3DEnvironment();
  m_pMediaManager->SetEngine(nullptr);
  m_pMediaManager.reset();
  velmSetFileLogger(nullptr);
  if (velmShow* show = velmGetShow(); show && show->GetEngine() == m_pEngine) {
    show->SetEngine(nullptr);
    show->SetEngineDoor(nullptr);
  }
  m_door.Guard(nullptr);
  delete m_pEngine;  // frees the view arcball
  m_pEngine = nullptr;
  delete m_pOutputWnd;
  m_pOutputWnd = nullptr;
  if (g_pScreenView == this) g_pScreenView = nullptr;
}

void velmScreenView::Trace(const char* text, const char* detail) {
  if (m_pEngine && m_pEngine->GetLogger()) m_pEngine->GetLogger()->WriteMessage(1, text, detail);
}

bool velmScreenView::IsPlayMode() const { return m_pHost->IsPlayMode(); }

// ---------------------------------------------------------------------------------------------
// Start-up

bool velmScreenView::CreateView(const QRect& rect) {
  velmSettings* settings = velmGetSettings();
  if (!settings) return false;
  const CString folder = settings->GetProgramFolder();
  const CString logLevel = settings->GetSettingString("SYSTEM", "LOG", "MSG");
  CQelTextureManager::m_fMakeMipmap = settings->GetSettingInt("DirectX", "Mipmap", 0) != 0;

  auto* arcBall = new velmArcBall;
  arcBall->SetHost(m_pHost);
  m_pEngine = new CQelRenderEngine(folder, logLevel);
  velmSetFileLogger(m_pEngine->GetLogger());
  m_pEngine->SetCustomArcBall(arcBall);
  // Every change of the engine from here on is checked against the door (once frames run).
  m_door.Guard(m_pEngine);
  if (m_pEngine->Initilization(m_pHost->GetMainWindow()) < 0) {
    velmShowMessage(IDS_ENGINE_INIT_FAILED, MB_ICONHAND);
    return false;
  }

  m_pMediaManager->SetEngine(m_pEngine);
  // The show changes this engine, through this door.
  if (velmShow* show = velmGetShow()) {
    show->SetEngineDoor(&m_door);
    show->SetEngine(m_pEngine);
  }
  const CString mediaPath = settings->GetSettingPath("MEDIA", "MCF_PATH");
  // The default media list is made here, not by the VJ: it alone is no change to save. Its
  // file name (Sample.mcf) goes to the settings when the list is first saved there, not before,
  // so the settings never name a file that was not written.
  m_bStartScan = false;
  if (mediaPath.IsEmpty()) {
    Trace("not found mediafile, so call NewConfigFile...");
    m_pMediaManager->DefaultScan(folder);
    m_bStartScan = true;
  } else {
    // Only the list is read here; the media themselves load with the device objects.
    CFile file;
    CFileException failure;
    bool loaded = false;
    int error = 0;
    if (file.Open(mediaPath, CFile::modeRead | CFile::shareDenyNone, &failure)) {
      CArchive ar(&file, CArchive::load);
      loaded = m_pMediaManager->SerializeMediaSet(nullptr, ar, false);
    } else {
      error = failure.m_lOsError > 0 ? static_cast<int>(failure.m_lOsError) : ENOENT;
    }
    if (loaded) {
      // The set keeps its file, as one opened later does, so saving it again and the close
      // prompt know where it goes. The key is stored again as the scene file's is: relative
      // when inside the program folder, so a copy of the folder uses its own file.
      m_pMediaManager->GetMediaSet()->SetPath(mediaPath);
      settings->SetSettingPath("MEDIA", "MCF_PATH", mediaPath);
      m_pHost->ShowMediaFileName(mediaPath);
      Trace("load mediafile", mediaPath);
    } else {
      // The key keeps its path, so the list is read again once the file is back. The show
      // goes on with the default media, and says so.
      velmReportFileFailure(IDS_MEDIA_RETRY_DEFAULT, "can not load mediafile", mediaPath, error);
      m_pMediaManager->DefaultScan(folder);
      m_bStartScan = true;
    }
  }
  if (m_bStartScan) m_pMediaManager->SetModified(false);

  m_pOutputWnd = new velmPictureWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
  m_pOutputWnd->setWindowTitle("Vym-VIEW");
  m_pOutputWnd->setGeometry(rect);
  m_pOutputWnd->SetMessageHandler([this](UINT message, WPARAM wParam, LPARAM lParam) {
    return MsgProc(m_hWnd, message, wParam, lParam);
  });
  m_pOutputWnd->SetCloseRequestHandler([this] { m_pHost->RequestClose(); });
  SetWindows(m_pOutputWnd->GetHWND(), m_pHost->GetPreviewWindow());
  SetClientSize(rect.width(), rect.height());
  SetPresentSink(this);

  CString flowPath;
  flowPath.Format("%s/System/flow.dll", static_cast<const char*>(folder));
  const HRESULT flow = m_pEngine->LoadFlowFile(nullptr, flowPath);
  const HRESULT d3d = FAILED(flow) ? E_FAIL : CreateD3D(nullptr, m_pEngine->GetLogger());
  if (FAILED(flow) || FAILED(d3d)) {
    velmShowMessage(FAILED(flow) ? IDS_FLOW_LOAD_FAILED : IDS_DIRECTX_INIT_FAILED, MB_ICONHAND);
    m_pMediaManager->SetModified(false);
    return false;
  }
  m_pMediaManager->SelectDefaultSlots();
  m_pEngine->SetOffscreenSize(GetOffscreenSize());
  m_pEngine->SetScreenSize(640, 480);
  m_pEngine->CaptureCameraInitialization();
  return true;
}

void velmScreenView::HandSurfacesToEngine() {
  m_pEngine->SetScreenBackBuffer(0, m_pBackBuffer);
  m_pEngine->SetScreenBackBuffer(1, m_pPreviewBackBuffer);
  m_pEngine->SetScreenZBuffer(0, m_pDepthSurface);
  m_pEngine->SetScreenZBuffer(1, m_pDepthSurface2);
  m_pEngine->SetMultiSampleMode(m_pDepthSurface2 != nullptr);
  m_pEngine->SetScreenViewport(0, m_ViewportPos0);
  m_pEngine->SetScreenViewport(1, m_ViewportPos1);
}

HRESULT velmScreenView::StartRendering() {
  velmSettings* settings = velmGetSettings();
  if (!settings || !m_pEngine) return E_FAIL;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct CursorBack {
    ~CursorBack() { QGuiApplication::restoreOverrideCursor(); }
  } cursorBack;

  if (CQelFlashManager* flash = m_pEngine->GetFlashManager())
    flash->SetDoRenderThreadSendMessage(settings->GetSettingInt("FLASH", "DoRenderThreadPost", 0) != 0);
  const CString video = settings->GetSettingString("Device", "VideoCapture", "none");
  if (CQelCaptureMovieManager* capture = m_pEngine->GetCaptureMovieManager()) {
    capture->SetAvailable(video != "none");
    CDShowCaptureCamera* camera = m_pEngine->GetCaptureCameraManager();
    if (video != "none") {
      if (!camera || camera->GetCaptureDeviceNum() == 0) {
        Trace("VideoCapture Device: assigned FinalMixer");
      } else {
        Trace("Regist Video Capture Device", video);
        if (FAILED(camera->CaptureVideoSelect(video)))
          if (CQelLogger* log = m_pEngine->GetLogger()) log->WriteMessage(0, "Not found Video Capture Device", video);
      }
    }
  }

  m_pHost->LoadStartScenes();

  HRESULT hr = Setup3DEnvironment();
  if (FAILED(hr)) return hr;
  HandSurfacesToEngine();
  hr = InitDeviceObjects();
  if (SUCCEEDED(hr)) hr = RestoreDeviceObjects();
  if (SUCCEEDED(hr)) {
    m_bActive = 1;
    m_bReady = 1;
  } else {
    Trace("Error InitDeviceObjects or RestoreDeviceObjects");
    if (hr == QEL_E_SCREENMODE) {
      m_pMediaManager->SetModified(false);
      return hr;
    }
    // Every start has a media list by now, from its file or from the default folders.
    if (m_pMediaManager->GetMediaSet()) {
      velmShowMessage(IDS_MEDIA_RETRY_DEFAULT, MB_ICONEXCLAMATION);
      m_pMediaManager->DefaultScan(settings->GetProgramFolder());
      m_bStartScan = true;
      hr = ResetMediaSet();
      if (SUCCEEDED(hr)) m_bActive = 1;
    }
    if (hr != 0) {
      velmShowMessage(IDS_MEDIA_FATAL, MB_ICONHAND);
      Release3DEnvironment();
      m_pMediaManager->SetModified(false);
      return hr;
    }
  }

  // A DXF model converted while the default media loaded changes nothing the VJ chose.
  if (m_bStartScan) m_pMediaManager->SetModified(false);
  m_bStartMediaMissing = m_pMediaManager->HasFailedEntries() && ScenesUseFailedMedia();

  // No cursor over the picture while it renders.
  if (m_pOutputWnd) m_pOutputWnd->setCursor(Qt::BlankCursor);
  Trace("Thread Start: Render Thread");
  m_bRunning = 1;
  m_pRenderThread = std::make_unique<std::thread>(&velmScreenView::RenderThreadProc, this);
  m_bThreadStored = true;
  return 0;
}

// Whether a stored scene shows a layer on media that did not load. Each scene is read into
// pos 1, which nothing draws before rendering starts; pos 1 and the transition are put back.
bool velmScreenView::ScenesUseFailedMedia() {
  if (!m_pEngine) return false;
  int transition = 0;
  float transitionTime = 0.0f;
  m_pEngine->GetTransitionInformation(transition, transitionTime);
  CMemFile saved(1024);
  try {
    CArchive ar(&saved, CArchive::store);
    m_pEngine->Serialize(1, ar);
    ar.Close();
  } catch (const CException&) {
    return false;
  }
  bool uses = false;
  m_pHost->VisitStoredScenes([&](CArchive& ar) {
    try {
      uses = m_pEngine->Serialize(1, ar) && m_pMediaManager->UsesFailedEntry(1);
    } catch (const CException&) {
      // a damaged scene says nothing about the media
    }
    return uses;
  });
  saved.SeekToBegin();
  try {
    CArchive ar(&saved, CArchive::load);
    m_pEngine->Serialize(1, ar);
  } catch (const CException&) {
  }
  m_pEngine->SetTransitionType(transition, transitionTime);
  return uses;
}

void velmScreenView::ReportStartupMedia() {
  if (!m_bStartMediaMissing) return;
  m_bStartMediaMissing = false;
  velmShowMessage(IDS_MEDIA_MISSING_AT_START, MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------------------------
// The render thread

void velmScreenView::RenderThreadProc(velmScreenView* view) {
  view->m_door.SetRenderThread(std::this_thread::get_id());
  // A frame every 25 ms, counted from the start of the frame, so a heavier frame does not
  // lower the rate.
  velmFrameCadence cadence(std::chrono::milliseconds(25));
  cadence.Start();
  while (view->m_bRunning) {
    if (!view->m_bThreadStored) {
      cadence.Start();
      continue;
    }
    view->RenderTurn();
    cadence.WaitNextTurn();
  }
  view->m_door.SetRenderThread(std::thread::id());
  view->m_bThreadStored = false;
}

void velmScreenView::RenderTurn() {
  // The flags are read inside the door: a change the UI thread makes under a hold (ready off,
  // a reset, a media change) is whole before a frame looks at it.
  velmEngineDoor::Frame frame(m_door, kDoorWait);
  if (!frame) return;
  m_bBusy = 1;
  if (!m_bError && m_bActive && m_bReady && m_hrDevice == 0) {
    const bool redraw = m_bRedraw.exchange(false);
    const bool fresh = redraw || ValuesChanged();
    const bool still = !m_bExportMode && !m_bThumbnailRequest && m_pEngine && m_pEngine->IsOutputStill();
    if (still && !fresh && m_iStillFramesDrawn >= kStillFramesToRest) {
      MoveClocksOnly();
      ++m_uKeptFrames;
    } else if (Render3DEnvironment() < 0) {
      m_bError = 1;
      m_hrDevice = D3DERR_DEVICELOST;
      m_iStillFramesDrawn = 0;
    } else {
      m_iStillFramesDrawn = !still ? 0 : fresh ? 1 : m_iStillFramesDrawn + 1;
      ++m_uDrawnFrames;
    }
    // What this turn changed itself (a fade's last step, the live input) is no change to draw;
    // the UI thread's changes are made between turns.
    m_uSeenChanges = CQelValueBase::GetChangeCount();
  } else {
    m_iStillFramesDrawn = 0;
  }
  m_bBusy = 0;
}

bool velmScreenView::ValuesChanged() const { return CQelValueBase::GetChangeCount() != m_uSeenChanges; }

void velmScreenView::MoveClocksOnly() {
  double exact = 0.0;
  const float dt = static_cast<float>(FrameStep(exact));
  if (dt == 0.0f) return;
  m_dTime = exact;
  m_fTime = static_cast<float>(exact);
  m_fElapsedTime = dt;
  FrameMovePos0();
}

void velmScreenView::WaitFrameDone() {
  // The frame in progress always ends; a caller inside the door has none to wait for.
  m_door.WaitFrame("frame done");
}

void velmScreenView::SetHost(std::unique_ptr<velmScreenHost> host) {
  m_pOwnHost = std::move(host);
  m_pHost = m_pOwnHost ? m_pOwnHost.get() : &m_noHost;
  if (m_pEngine)
    if (auto* arcBall = dynamic_cast<velmArcBall*>(m_pEngine->GetArcBall())) arcBall->SetHost(m_pHost);
}

void velmScreenView::StopRenderThread() {
  if (m_bRunning) {
    Trace("Wait : Thread Pause");
    // Waiting for the thread's end from inside the door would keep its last frame out.
    if (m_door.IsInside()) m_door.CheckThread("the render thread stopped from inside the door");
    WaitFrameDone();
    m_bRunning = 0;
    if (m_pRenderThread) {
      // The show is stopping: clicks and keys wait, they would act on panes being let go.
      while (m_bThreadStored) {
        DispatchOneMessage(QEventLoop::ExcludeUserInputEvents);
        Sleep(1);
      }
      if (m_pRenderThread->joinable()) m_pRenderThread->join();
      m_pRenderThread.reset();
    }
    Trace("Wait : Thread Stopped");
  } else {
    Trace("Wait : Thread Error ( Bad Render3DEnvironment )");
  }
  PostMessage(WM_CLOSE, 0, 0);
}

void velmScreenView::OnPresent(IDirect3DSwapChain8*, HWND window, const BYTE* bgra, UINT width, UINT height,
                               INT pitch) {
  velmPictureWidget* target = nullptr;
  if (window == m_hWnd)
    target = m_pOutputWnd;
  else if (window && window == m_hWndPreview)
    target = velmPictureWidget::FromHWND(window);
  if (!target) return;
  QImage picture;
  for (PresentImages& slot : m_presentImages) {
    if (slot.window != window || slot.handedOut < 0) continue;
    const std::shared_ptr<PresentBuffer>& buffer = slot.buffers[slot.handedOut];
    if (buffer->pixels.get() == bgra && buffer->size == QSize(static_cast<int>(width), static_cast<int>(height)) &&
        pitch == static_cast<INT>(width * 4u))
      picture = ShownPicture(buffer);
    slot.handedOut = -1;
  }
  if (picture.isNull()) {
    picture = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (UINT y = 0; y < height; ++y)
      std::memcpy(picture.scanLine(static_cast<int>(y)), bgra + static_cast<std::ptrdiff_t>(y) * pitch, width * 4u);
  }
  // Pictures come one present late: this one is of the last frame drawn, whose number the
  // count holds until this turn's frame is done.
  const unsigned frame = m_uDrawnFrames;
  // The widget itself is touched on the UI thread only; a closed window drops the call.
  velmUiCall::Post(target, [target, picture, frame] { target->SetPicture(picture, frame); });
}

BYTE* velmScreenView::PictureBuffer(HWND window, UINT width, UINT height) {
  PresentImages* slot = nullptr;
  for (PresentImages& s : m_presentImages)
    if (s.window == window) slot = &s;
  if (!slot) {
    for (PresentImages& s : m_presentImages)
      if (!s.window) slot = &s;
    if (!slot) return nullptr;
    slot->window = window;
  }
  // A buffer the window still shows is not written; one it has let go of is written again.
  const QSize size(static_cast<int>(width), static_cast<int>(height));
  if (size.isEmpty()) return nullptr;
  for (int i = 0; i < 3; ++i) {
    std::shared_ptr<PresentBuffer>& buffer = slot->buffers[i];
    if (!buffer || buffer->size != size) {
      // One of another size still shown stays with its image until the window lets go.
      auto fresh = std::make_shared<PresentBuffer>();
      fresh->pixels.reset(new (std::nothrow) uchar[static_cast<std::size_t>(width) * height * 4u]);
      if (!fresh->pixels) return nullptr;
      fresh->size = size;
      buffer = std::move(fresh);
    } else if (buffer->shown.load(std::memory_order_acquire)) {
      continue;
    }
    slot->handedOut = i;
    return buffer->pixels.get();
  }
  return nullptr;
}

QImage velmScreenView::ShownPicture(const std::shared_ptr<PresentBuffer>& buffer) {
  // The image keeps the buffer alive, past this view too, and frees it for writing as it goes.
  auto* keep = new std::shared_ptr<PresentBuffer>(buffer);
  const auto letGo = [](void* info) {
    auto* kept = static_cast<std::shared_ptr<PresentBuffer>*>(info);
    (*kept)->shown.store(false, std::memory_order_release);
    delete kept;
  };
  buffer->shown.store(true, std::memory_order_relaxed);
  // Read-only: a window that wanted to change it would get a copy of its own.
  QImage picture(static_cast<const uchar*>(buffer->pixels.get()), buffer->size.width(), buffer->size.height(),
                 static_cast<qsizetype>(buffer->size.width()) * 4, QImage::Format_RGB32, letGo, keep);
  if (picture.isNull()) letGo(keep);  // no image was made, so none will let go
  return picture;
}

// ---------------------------------------------------------------------------------------------
// The frame's steps

HRESULT velmScreenView::ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) {
  if ((behavior & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) &&
      caps->VertexShaderVersion < D3DVS_VERSION(1, 0))
    return E_FAIL;
  if (!m_pEngine) return E_FAIL;
  const HRESULT hr = m_pEngine->ConfirmDevice(caps, behavior, format);
  if (hr < 0 && m_pEngine->GetLogger()) m_pEngine->GetLogger()->WriteMessage(0, "Reject. velmScreenView->ConfirmDevice");
  return hr;
}

HRESULT velmScreenView::InitDeviceObjects() {
  const HRESULT hr = m_pMediaManager->InitDeviceObjects(m_pd3dDevice);
  return hr < 0 ? hr : 0;
}

HRESULT velmScreenView::RestoreDeviceObjects() {
  m_fAccumulatedPos1Time = 0.0f;
  velmSettings* settings = velmGetSettings();
  CQelSoundCaptureManager* sound = m_pEngine ? m_pEngine->GetSoundCaptureManager() : nullptr;
  if (sound && settings) {
    sound->SetSoundCaptureLevel(static_cast<float>(40000 - 200 * settings->GetSettingInt("Device", "SoundLevel", 50)));
    CArray<CQelSoundCaptureManager_SoundAdapter*> adapters;
    if (FAILED(sound->GetEnumAdapter(adapters))) return E_FAIL;
    const CString wanted = settings->GetSettingString("Device", "SoundCapture", "");
    GUID* device = nullptr;
    for (int i = 0; i < adapters.GetSize(); ++i) {
      if (std::strcmp(adapters[i]->m_strDescription, wanted) == 0) {
        device = adapters[i]->m_pGuid;
        break;
      }
    }
    if (FAILED(sound->Initialization(m_pEngine, m_pEngine->GetLogger(), device))) {
      if (m_pEngine->GetLogger()) m_pEngine->GetLogger()->WriteMessage(0, "INIT: Sound Capture failed");
    } else {
      const HRESULT hr = sound->CaptureStart();
      if (FAILED(hr)) {
        if (m_pEngine->GetLogger()) m_pEngine->GetLogger()->WriteMessage(0, "Sound Capture can not start");
        return hr;
      }
    }
  }
  const HRESULT hr = m_pMediaManager->RestoreDeviceObjects(m_pd3dDevice);
  return hr < 0 ? hr : 0;
}

HRESULT velmScreenView::InvalidateDeviceObjects() {
  WaitFrameDone();
  return m_pMediaManager->InvalidateDeviceObjects(m_pd3dDevice);
}

HRESULT velmScreenView::DeleteDeviceObjects() { return m_pMediaManager->DeleteDeviceObjects(m_pd3dDevice); }

HRESULT velmScreenView::FrameMovePos0() {
  m_pEngine->FrameMove(0, m_pd3dDevice, m_fTime, m_fElapsedTime);
  return 0;
}

HRESULT velmScreenView::FrameMovePos1() {
  m_pEngine->FrameMove(1, m_pd3dDevice, m_fTime, m_fElapsedTime);
  return 0;
}

HRESULT velmScreenView::RenderPos0() {
  if (m_bRunning) m_pEngine->Render(0, m_pd3dDevice, m_fTime, m_fElapsedTime);
  return 0;
}

HRESULT velmScreenView::RenderPos1() {
  if (m_bRunning) m_pEngine->Render(1, m_pd3dDevice, m_fTime, m_fElapsedTime);
  return 0;
}

HRESULT velmScreenView::AfterRender() {
  CDIBImage* image = m_pGrabImage;
  if (!image) return 0;
  if (m_bThumbnailRequest) {
    const int width = static_cast<int>(m_ViewportPos1.Width);
    const int height = static_cast<int>(m_ViewportPos1.Height);
    std::vector<BYTE> dib(static_cast<std::size_t>(height) * ((width * 2 + 3) & ~3) + 1);
    BITMAPINFOHEADER header{};
    if (SUCCEEDED(m_pEngine->LockedTextureGrab(width, height, 16, &header, dib.data())))
      image->CreateFromHeader(&header, dib.data());
  } else if (m_bExportMode) {
    const int size = static_cast<int>(m_dwOffscreenSize);
    std::vector<BYTE> dib(static_cast<std::size_t>(size + 1) * ((size * 3 + 3) & ~3));
    BITMAPINFOHEADER header{};
    if (SUCCEEDED(m_pEngine->LockedTextureGrab(size, size, 24, &header, dib.data())))
      image->CreateFromHeader(&header, dib.data());
    // The frame goes into the movie, then the take plays what is due; a frame that could not
    // be written ends the export like the end of the take.
    velmMovieExport* exporter = m_pExport;
    if (!exporter || !exporter->OnFrame(m_fTime)) {
      EndExport();
      if (exporter) exporter->OnEnded();
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Messages and the UI thread's loop

void velmScreenView::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_pOutputWnd) return;
  velmUiCall::Post(m_pOutputWnd, [this, message, wParam, lParam] { MsgProc(m_hWnd, message, wParam, lParam); });
}

void velmScreenView::PostQuitMessage(int code) {
  m_bQuit = true;
  m_iQuitCode = code;
}

LRESULT velmScreenView::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  {
    // A reset, a pause and the view arcball under the mouse change what the frame uses. The
    // command itself goes on outside: it may open a dialog or wait for a thumbnail.
    velmEngineDoor::Hold hold(&m_door, "output window message");
    RequestRedraw();  // a resize, the view arcball under the mouse
    velmD3DFrame::MsgProc(window, message, wParam, lParam);
    if (message == WM_CLOSE) {
      if (m_pOutputWnd) m_pOutputWnd->hide();
      PostQuitMessage(0);
      return 1;
    }
    if (m_pEngine) m_pEngine->MsgProc(window, message, wParam, lParam);
  }
  if (message == WM_COMMAND) ExecuteCommand(LOWORD(wParam));
  return 1;
}

int velmScreenView::RunMessageLoop() {
  AcceleratorFilter accelerators(this);
  qApp->installEventFilter(&accelerators);
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  // The loop sleeps until there is something to do: input, a presented picture, or this timer
  // at the render thread's cadence, which keeps the engine's idle work and the take clock going
  // while nothing else happens. Dialogs run their own loops, so no idle work runs under them.
  QTimer cadence;
  cadence.setTimerType(Qt::PreciseTimer);
  cadence.start(kIdleCadenceMs);
  while (!m_bQuit) {
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    if (m_bQuit) break;
    OnIdle();
  }
  qApp->removeEventFilter(&accelerators);
  return m_iQuitCode;
}

void velmScreenView::PaintFlashPictures() {
  // The idle work paints Flash pictures into the canvases the frame copies from: between
  // frames, and only when a frame asked for one, so an idle turn seldom waits for a frame.
  CQelFlashManager* flash = m_pEngine ? m_pEngine->GetFlashManager() : nullptr;
  if (flash && flash->HasRequests()) {
    velmEngineDoor::Hold hold(&m_door, "idle work");
    m_pEngine->OnIdle();
  }
}

void velmScreenView::OnIdle() {
  if (!m_pd3dDevice) return;
  if (m_bResetPending) {
    // A failed reset leaves rendering off; it is tried again until the device takes it.
    if (timeGetTime() - m_dwLastResetTry >= kResetRetryMs) RecoverDevice();
    return;
  }
  if (!m_bActive || !m_bReady) return;
  // The idle work paints Flash pictures into the canvases the frame copies from: between
  // frames, and only when a frame asked for one, so an idle turn seldom waits for a frame.
  PaintFlashPictures();
  m_pHost->OnIdleTick();
  const HRESULT state = m_pd3dDevice->TestCooperativeLevel();
  m_hrDevice = state;
  // A frame that failed on a working device is recovered by a reset too, so a passing fault
  // does not stop the show for good.
  if ((state == D3DERR_DEVICENOTRESET || (state == 0 && m_bError)) && m_bWindowed) RecoverDevice();
}

void velmScreenView::RecoverDevice() {
  m_dwLastResetTry = timeGetTime();
  const HRESULT state = m_pd3dDevice->TestCooperativeLevel();
  if (state == D3DERR_DEVICELOST) return;  // still lost: wait
  D3DDISPLAYMODE desktop{};
  if (m_pD3D && SUCCEEDED(m_pD3D->GetAdapterDisplayMode(m_dwAdapter, &desktop)))
    m_d3dpp.BackBufferFormat = desktop.Format;
  bool restored = false;
  {
    velmEngineDoor::Hold hold(&m_door, "device reset");
    m_bReady = 0;
    if (FAILED(Reset3DEnvironment())) {
      m_bResetPending = true;
      return;
    }
    m_bResetPending = false;
    HandSurfacesToEngine();
    restored = SUCCEEDED(RestoreDeviceObjects());
    if (restored) {
      m_bReady = 1;
      m_hrDevice = 0;
      RequestRedraw();
      m_bError = 0;
    }
  }
  if (!restored) {
    // The program cannot draw any more: it says so and closes the way it always does.
    velmShowMessage(IDS_MEDIA_FATAL, MB_ICONHAND);
    if (m_pHost != &m_noHost)
      m_pHost->RequestClose();
    else
      StopRenderThread();
    return;
  }
  m_pHost->DeviceRestored();
}

// ---------------------------------------------------------------------------------------------
// Media-set changes: rendering is held while the media are replaced

HRESULT velmScreenView::ReplaceMedia(const std::function<bool()>& replace) {
  // The whole change is one stay inside the door: the render thread finds ready off after it,
  // never a half-replaced media set.
  velmEngineDoor::Hold hold(&m_door, "media change");
  m_pEngine->AllHide(0);
  m_pEngine->AllHide(1);
  // Painted now, not later: the layers' marks go while the media load, which may take a while.
  m_pHost->LayersHidden();
  m_bReady = 0;
  if (!replace()) return E_FAIL;
  m_bReady = 1;
  return 0;
}

bool velmScreenView::LoadsWhilePlaying() const {
  // A show that runs keeps running: the media come in slot by slot. Before the render thread
  // runs, or while it cannot draw, the media are made again with rendering held.
  return m_bRunning && m_bReady && !m_bError && m_hrDevice == 0 && !m_bResetPending && m_pd3dDevice;
}

HRESULT velmScreenView::LoadMediaSet(const char* path, int* osError) {
  // Read whole while the show goes on; only a good set stops it for the change.
  std::unique_ptr<MediaSet> set;
  int error = ENOENT;
  {
    CFile file;
    CFileException failure;
    if (path && file.Open(path, CFile::modeRead | CFile::shareDenyNone, &failure)) {
      CArchive ar(&file, CArchive::load);
      set = MediaManager::ReadMediaSet(ar);
      error = 0;
    } else if (failure.m_lOsError > 0) {
      error = static_cast<int>(failure.m_lOsError);
    }
  }
  if (!set) {
    if (osError) *osError = error;
    return kMediaSetRefused;
  }
  // The set keeps its file, so saving it again and the close prompt know where it goes.
  set->SetPath(path);
  return UseMediaSet(std::move(set));
}

HRESULT velmScreenView::LoadMediaSetFromArchive(CArchive& ar) {
  std::unique_ptr<MediaSet> set = MediaManager::ReadMediaSet(ar);
  if (!set) return kMediaSetRefused;
  return UseMediaSet(std::move(set));
}

HRESULT velmScreenView::UseMediaSet(std::unique_ptr<MediaSet> set) {
  if (LoadsWhilePlaying()) {
    m_pMediaManager->LoadMediaSetLive(std::move(set));
    return 0;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Media that cannot be made again leave rendering stopped until a media set loads.
  const HRESULT hr = ReplaceMedia([&] { return m_pMediaManager->UseMediaSet(std::move(set), true); });
  QGuiApplication::restoreOverrideCursor();
  return hr;
}

HRESULT velmScreenView::ResetMediaSet() {
  if (LoadsWhilePlaying()) {
    m_pMediaManager->LoadMediaSetLive(nullptr);
    return 0;
  }
  return ReplaceMedia([this] { return m_pMediaManager->Reload(); });
}

HRESULT velmScreenView::SaveMediaSet(const char* path, int* osError) {
  if (osError) *osError = ENOENT;
  // Stored whole: a store that fails anywhere leaves the media set file that was there as it was.
  CStoreFile file;
  CFileException failure;
  if (!path || !file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone, &failure)) {
    if (osError && failure.m_lOsError > 0) *osError = static_cast<int>(failure.m_lOsError);
    return E_FAIL;
  }
  // What the media set was, for a store that fails: it then counts as neither stored nor renamed.
  const MediaSet* set = m_pMediaManager->GetMediaSet();
  const CString oldPath = set ? set->GetPath() : CString();
  const bool wasModified = m_pMediaManager->IsModified();
  bool stored = false;
  try {
    CArchive ar(&file, CArchive::store);
    stored = m_pMediaManager->SerializeMediaSet(path, ar, false);
    ar.Close();
    if (stored) file.Close();
  } catch (const CException&) {
    stored = false;
  }
  if (stored) return 0;
  file.Abort();
  if (osError) *osError = file.GetOsError();
  if (MediaSet* kept = m_pMediaManager->GetMediaSet()) kept->SetPath(oldPath);
  m_pMediaManager->SetModified(wasModified);
  return E_FAIL;
}

// ---------------------------------------------------------------------------------------------
// Grabs, export, commands and screen modes

HRESULT velmScreenView::GrabThumbnail(CDIBImage* image) {
  // Served by a frame, which cannot start while the caller keeps the door.
  if (m_door.IsInside()) {
    m_door.CheckThread("a thumbnail asked for from inside the door");
    return E_FAIL;
  }
  // No render thread (stopped for the close, or never started): no frame will ever serve it.
  if (!m_pRenderThread) {
    LogLine(m_pEngine, "Thumbnail : refused, no render thread draws frames");
    return E_FAIL;
  }
  {
    velmEngineDoor::Hold hold(&m_door, "thumbnail request");
    m_pGrabImage = image;
    m_fAccumulatedPos1Time = 1.0f;
    m_bThumbnailRequest = 1;
    m_pEngine->SetOutputType(2, nullptr);
  }
  // Served by the next pos-1 frame; a render thread that cannot render does not serve it, and
  // the wait gives up once it has not been able to for a while.
  DWORD stalledSince = 0;
  while (m_bThumbnailRequest) {
    const bool canRender = m_bRunning && !m_bError && m_bActive && m_bReady && m_hrDevice == 0;
    if (canRender) {
      stalledSince = 0;
    } else if (stalledSince == 0) {
      stalledSince = timeGetTime() | 1;
    } else if (timeGetTime() - stalledSince >= kThumbnailStallMs) {
      m_bThumbnailRequest = 0;
      WaitFrameDone();
      m_pGrabImage = nullptr;
      LogLine(m_pEngine, "Thumbnail : no frame could be drawn, the grab gave up");
      return E_FAIL;
    }
    // Pictures and posted calls go on; clicks and keys wait for the caller's end, so that none
    // of them runs in the middle of what asked for the thumbnail.
    DispatchOneMessage(QEventLoop::ExcludeUserInputEvents);
    Sleep(1);
  }
  m_pGrabImage = nullptr;
  return 0;
}

HRESULT velmScreenView::BeginExport(CDIBImage* image, const char* soundTrackPath, velmMovieExport* exporter) {
  velmEngineDoor::Hold hold(&m_door, "export start");
  m_fTime = 0.0f;
  m_dTime = 0.0;
  // The first frame moves by the movie's own step, as every later one does, never by the last
  // live or preview step.
  m_fElapsedTime = m_fExportStep.load();
  m_pGrabImage = image;
  m_pExport = exporter;
  m_bExportMode = 1;
  m_pEngine->SetOutputType(1, soundTrackPath);
  return 0;
}

void velmScreenView::EndExport() {
  m_pGrabImage = nullptr;
  m_pExport = nullptr;
  m_bExportMode = 0;
  m_pEngine->SetOutputType(0, nullptr);
  m_fTime = 0.0f;
  // The live clock's next elapsed time starts now, not before the export.
  FrameTimer(TIMER_GETELAPSEDTIME);
}

void velmScreenView::ExecuteCommand(UINT id) { m_pHost->ExecuteCommand(id); }

void velmScreenView::SetScreenMode(int mode) {
  if (mode == m_iScreenMode) return;
  m_iScreenMode = mode;
  QRect work(0, 0, 1280, 1024);
  if (mode == 2)
    if (QScreen* screen = QGuiApplication::primaryScreen()) work = screen->availableGeometry();
  m_pHost->PlaceWindows(mode, work);
  if (!m_pOutputWnd) return;
  switch (mode) {
    case 0: m_pOutputWnd->setGeometry(0, 0, 640, 480); break;
    case 1: m_pOutputWnd->setGeometry(0, 0, 1024, 768); break;
    case 2: m_pOutputWnd->setGeometry(0, 0, work.width(), work.height() - 90); break;
    default: break;
  }
}
