// The output window and the owner of everything that renders: the engine, the media manager,
// the Direct3D frame's steps, the render thread and the UI thread's message loop with its idle
// work and device-loss recovery.
#pragma once

#include <QImage>
#include <QRect>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "MediaManager.h"
#include "mfc/carchive.h"
#include "velmD3DFrame.h"
#include "velmEngineDoor.h"
#include "velmScreenHost.h"

class CDIBImage;
class CQelRenderEngine;
class velmMovieExport;
class velmPictureWidget;

class velmScreenView : public velmD3DFrame, public ID3D8PresentSink {
 public:
  velmScreenView();
  ~velmScreenView() override;

  bool CreateView(const QRect& rect);
  HRESULT StartRendering();
  // Once, after the windows are up: media that did not load at start and that a stored scene
  // shows are reported (each file is in the log).
  void ReportStartupMedia();
  int RunMessageLoop();
  void WaitFrameDone();
  void StopRenderThread();
  // Media-set changes. While the show runs, the output goes on: the set's media are made ready
  // away from the frame and come into their slots one by one (MediaManager::LoadMediaSetLive),
  // and one that does not load is logged. Before it runs, or while it cannot draw, the media
  // are made again with rendering held, and a set whose media cannot be made again returns
  // E_FAIL with rendering stopped. A file that cannot be opened or is no whole media set
  // returns kMediaSetRefused and leaves the media in use and the show as they were (osError:
  // the system's reason, 0 for damaged contents).
  static constexpr HRESULT kMediaSetRefused = static_cast<HRESULT>(0x8200A001);
  HRESULT LoadMediaSet(const char* path, int* osError = nullptr);
  HRESULT LoadMediaSetFromArchive(CArchive& ar);
  // The media set stored whole at path; on failure the file there is untouched, the media set
  // keeps its path and changed flag, and *osError (when given) holds the system's reason (0: the
  // media set could not be written out).
  HRESULT SaveMediaSet(const char* path, int* osError = nullptr);
  HRESULT ResetMediaSet();
  HRESULT GrabThumbnail(CDIBImage* image);
  // Export mode: from the next frame on, each frame of pos 0 is grabbed into image and handed to
  // exporter (render thread, within the frame) until it says the export is over.
  HRESULT BeginExport(CDIBImage* image, const char* soundTrackPath, velmMovieExport* exporter = nullptr);
  // Leaves export mode: the live clock and the capture input again. The frame step calls it at
  // the export's end; the UI thread only under the door.
  void EndExport();
  bool IsExporting(const velmMovieExport* exporter) const { return m_bExportMode && m_pExport == exporter; }
  // Paints the Flash pictures the frames asked for, between frames (UI thread).
  void PaintFlashPictures();
  void ExecuteCommand(UINT id);
  void SetScreenMode(int mode);
  int GetScreenMode() const { return m_iScreenMode; }
  // A message for the output window, handled later by the message loop.
  void PostMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void PostQuitMessage(int code);

  // The door every change of the engine from the UI thread goes through; the render thread
  // draws each frame inside it.
  velmEngineDoor* GetEngineDoor() { return &m_door; }
  // The windows above the view, kept until the view goes; null leaves the view on its own.
  void SetHost(std::unique_ptr<velmScreenHost> host);
  velmScreenHost* GetHost() { return m_pHost; }

  CQelRenderEngine* GetEngine() const { return m_pEngine; }
  MediaManager* GetMediaManager() const { return m_pMediaManager.get(); }
  velmPictureWidget* GetOutputWindow() const { return m_pOutputWnd; }
  bool IsRunning() const { return m_bRunning != 0; }
  // The next turn draws even an output that cannot change (a window resized, a device reset).
  void RequestRedraw() { m_bRedraw = true; }
  // Frames drawn since the start, and the turns that left an output that could not change as
  // it was: together, the frames the output has shown. A frame's number is the drawn count once
  // it is done; read under a hold, the count is the last frame before the change the hold makes.
  unsigned GetDrawnFrameCount() const { return m_uDrawnFrames; }
  unsigned GetKeptFrameCount() const { return m_uKeptFrames; }
  bool HasFrameError() const { return m_bError != 0; }
  HRESULT GetDeviceResult() const { return m_hrDevice; }

  // ---- the frame's steps
  LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override;
  HRESULT InitDeviceObjects() override;
  HRESULT RestoreDeviceObjects() override;
  HRESULT InvalidateDeviceObjects() override;
  HRESULT DeleteDeviceObjects() override;
  HRESULT FrameMovePos0() override;
  HRESULT FrameMovePos1() override;
  HRESULT RenderPos0() override;
  HRESULT RenderPos1() override;
  HRESULT AfterRender() override;

  // Presented pictures, on the render thread: handed to the windows through queued calls.
  void OnPresent(IDirect3DSwapChain8* swapChain, HWND window, const BYTE* bgra, UINT width, UINT height,
                 INT pitch) override;
  BYTE* PictureBuffer(HWND window, UINT width, UINT height) override;
  bool TakesPicturesLate() const override { return true; }

 protected:
  bool IsPlayMode() const override;

 private:
  static void RenderThreadProc(velmScreenView* view);
  void HandSurfacesToEngine();
  // The frame step, inside the door.
  void RenderTurn();
  // Whether a value has changed since the last turn (render thread).
  bool ValuesChanged() const;
  // A turn that draws nothing still moves the clocks the take, the beat and the meters read.
  void MoveClocksOnly();
  // Every layer hidden, rendering off and the media replaced, all inside the door; rendering
  // goes on when replace succeeds.
  HRESULT ReplaceMedia(const std::function<bool()>& replace);
  bool LoadsWhilePlaying() const;
  HRESULT UseMediaSet(std::unique_ptr<MediaSet> set);
  bool ScenesUseFailedMedia();
  void OnIdle();
  void RecoverDevice();
  void Trace(const char* text, const char* detail = nullptr);

  // Made on the UI thread, which the door then knows as its own.
  velmEngineDoor m_door;
  velmScreenHost m_noHost;
  std::unique_ptr<velmScreenHost> m_pOwnHost;
  velmScreenHost* m_pHost = &m_noHost;
  std::unique_ptr<MediaManager> m_pMediaManager;
  CQelRenderEngine* m_pEngine = nullptr;
  velmPictureWidget* m_pOutputWnd = nullptr;
  std::unique_ptr<std::thread> m_pRenderThread;
  // Set once the thread object is stored; cleared by the render thread when it leaves its loop.
  std::atomic<bool> m_bThreadStored{false};
  std::atomic<BYTE> m_bRunning{0};
  std::atomic<BYTE> m_bBusy{0};
  std::atomic<BYTE> m_bError{0};
  std::atomic<HRESULT> m_hrDevice{0};
  std::atomic<CDIBImage*> m_pGrabImage{nullptr};
  std::atomic<velmMovieExport*> m_pExport{nullptr};
  // The output is not drawn again while it cannot change (render thread): the last frames drawn
  // were of a still engine and no value has changed since.
  std::atomic<bool> m_bRedraw{true};
  std::atomic<unsigned> m_uDrawnFrames{0};
  std::atomic<unsigned> m_uKeptFrames{0};
  // Still frames drawn in a row. The windows get each picture one present late, so the first
  // still picture reaches them only with the second.
  static constexpr int kStillFramesToRest = 2;
  int m_iStillFramesDrawn = 0;
  unsigned m_uSeenChanges = 0;
  // Pictures handed to the windows, reused once a window has let go of them (render thread).
  // A window gets a QImage over one of these buffers; when the image's last copy goes, on
  // whichever thread, the buffer is marked free with a release, and the device writes into it
  // again only after seeing that: the hand-back is ours, not a count inside Qt read relaxed.
  struct PresentBuffer {
    std::unique_ptr<uchar[]> pixels;
    QSize size;
    std::atomic<bool> shown{false};
  };
  struct PresentImages {
    HWND window = nullptr;
    std::shared_ptr<PresentBuffer> buffers[3];
    int handedOut = -1;  // the one whose rows the device is writing
  };
  static QImage ShownPicture(const std::shared_ptr<PresentBuffer>& buffer);
  PresentImages m_presentImages[2];
  int m_iScreenMode = 0;
  bool m_bQuit = false;
  int m_iQuitCode = 0;
  // A reset that failed is tried again now and then instead of never.
  bool m_bResetPending = false;
  DWORD m_dwLastResetTry = 0;
  // The media list of this start came from the default folders.
  bool m_bStartScan = false;
  // Media that a stored scene shows did not load at start; reported once.
  bool m_bStartMediaMissing = false;
};

extern velmScreenView* g_pScreenView;
