// The Direct3D 8 frame of the output window: creates Direct3D, lists adapters, devices and
// modes, creates the device with the 64 x 64 preview swap chain, keeps the surfaces and
// viewports of both positions, resets after a loss and keeps the program's timer. Its steps
// are virtual; the output view implements them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "d3d8/d3d8.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CQelLogger;

struct velmD3DModeInfo {
  DWORD Width = 0;
  DWORD Height = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  DWORD dwBehavior = 0;
  D3DFORMAT DepthStencilFormat = D3DFMT_UNKNOWN;
};

struct velmD3DDeviceInfo {
  static constexpr int kMaxModes = 150;
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  D3DCAPS8 d3dCaps{};
  const char* strDesc = "";
  DWORD dwNumModes = 0;
  velmD3DModeInfo modes[kMaxModes];
  DWORD dwCurrentMode = 0;
  BOOL bCanDoWindowed = FALSE;
  BOOL bWindowed = FALSE;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
};

struct velmD3DAdapterInfo {
  static constexpr int kMaxDevices = 5;
  D3DADAPTER_IDENTIFIER8 d3dAdapterIdentifier{};
  D3DDISPLAYMODE d3ddmDesktop{};
  DWORD dwNumDevices = 0;
  velmD3DDeviceInfo devices[kMaxDevices];
  DWORD dwCurrentDevice = 0;
};

class velmD3DFrame {
 public:
  static constexpr int kMaxAdapters = 10;
  // Timer commands of FrameTimer.
  enum { TIMER_RESET = 0, TIMER_START, TIMER_STOP, TIMER_ADVANCE, TIMER_GETABSOLUTETIME, TIMER_GETAPPTIME,
         TIMER_GETELAPSEDTIME };
  // Where Direct3D comes from; tests put a scripted one here.
  using Direct3DCreateFunc = IDirect3D8* (*)(UINT);
  static Direct3DCreateFunc s_pfnDirect3DCreate8;

  velmD3DFrame();
  virtual ~velmD3DFrame();
  velmD3DFrame(const velmD3DFrame&) = delete;
  velmD3DFrame& operator=(const velmD3DFrame&) = delete;

  // ---- steps, in slot order (the output view implements them)
  virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual HRESULT ConfirmDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) { return 0; }
  virtual void OneTimeSceneCleanup() {}
  virtual HRESULT FinalCleanup() { return 0; }
  virtual HRESULT InitDeviceObjects() { return 0; }
  virtual HRESULT RestoreDeviceObjects() { return 0; }
  virtual HRESULT InvalidateDeviceObjects() { return 0; }
  virtual HRESULT DeleteDeviceObjects() { return 0; }
  virtual HRESULT FrameMovePos0() { return 0; }
  virtual HRESULT FrameMovePos1() { return 0; }
  virtual HRESULT RenderPos0() { return 0; }
  virtual HRESULT RenderPos1() { return 0; }
  virtual HRESULT AfterRender() { return 0; }

  HRESULT CreateD3D(HINSTANCE instance, CQelLogger* logger);
  HRESULT Setup3DEnvironment();
  HRESULT Reset3DEnvironment();
  HRESULT Release3DEnvironment();
  void PauseFrame(bool pause);
  // The frame step: pos 0 every call, pos 1 at the lower rate (render thread).
  HRESULT Render3DEnvironment();
  float FrameTimer(int command) { return static_cast<float>(FrameTimerSeconds(command)); }
  double FrameTimerSeconds(int command);
  // The longest step one live frame takes. A stall (a frozen machine, a long modal call) costs
  // the show at most this much: the clock goes on from where it was instead of jumping. A few
  // frames' worth at the render thread's 40 turns a second, and a whole frame at 10 a second.
  static constexpr double kMaxFrameStep = 0.1;
  // The live frame's clock: returns the elapsed time since the last step, at most
  // kMaxFrameStep, and sets time to the program time, which a longer gap moves on by the
  // capped step only.
  double FrameStep(double& time);
  // Where the timer reads its ticks (the performance counter when empty); tests inject a
  // clock here.
  void SetTickSource(std::function<LONGLONG()> ticks, LONGLONG ticksPerSecond);

  // ---- windows: the output window (device and focus) and the preview child, with the size
  // of the output window's client area (read on the UI thread).
  void SetWindows(HWND output, HWND preview) {
    m_hWnd = m_hWndFocus = output;
    m_hWndPreview = preview;
  }
  void SetClientSize(int width, int height) {
    m_rcWindowClient = RECT{0, 0, width, height};
  }
  void SetPresentSink(ID3D8PresentSink* sink) { m_pPresentSink = sink; }

  // ---- what the frame holds, for the view and tests
  IDirect3D8* GetD3D() const { return m_pD3D; }
  IDirect3DDevice8* GetDevice() const { return m_pd3dDevice; }
  DWORD GetNumAdapters() const { return m_dwNumAdapters; }
  DWORD GetCurrentAdapter() const { return m_dwAdapter; }
  const velmD3DAdapterInfo& GetAdapterInfo(DWORD index) const { return m_Adapters[index]; }
  bool IsWindowed() const { return m_bWindowed; }
  DWORD GetOffscreenSize() const { return m_dwOffscreenSize; }
  IDirect3DSurface8* GetBackBuffer(int pos) const { return pos ? m_pPreviewBackBuffer : m_pBackBuffer; }
  IDirect3DSurface8* GetDepthSurface() const { return m_pDepthSurface; }
  IDirect3DSwapChain8* GetPreviewSwapChain() const { return m_pPreviewSwapChain; }
  const D3DVIEWPORT8& GetViewport(int pos) const { return pos ? m_ViewportPos1 : m_ViewportPos0; }
  const D3DSURFACE_DESC& GetBackBufferDesc() const { return m_d3dsdBackBuffer; }
  int GetPauseCount() const { return m_iPauseCount; }
  bool IsLowVideoMemory() const { return m_bLowVideoMemory; }
  bool IsHighVideoMemory() const { return m_bHighVideoMemory; }

  static int CompareModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);

  // ---- flags shared with the render thread
  std::atomic<int> m_bActive{0};
  std::atomic<int> m_bReady{0};
  std::atomic<int> m_bThumbnailRequest{0};
  std::atomic<int> m_bExportMode{0};
  std::atomic<float> m_fTime{0.0f};
  // The same time in double precision, which take stamps and the take clock use.
  std::atomic<double> m_dTime{0.0};
  std::atomic<float> m_fElapsedTime{0.0f};
  std::atomic<float> m_fAccumulatedPos1Time{0.0f};
  std::atomic<float> m_fExportStep{1.0f / 24.0f};
  int m_iMultiSample = 0;

 protected:
  HRESULT EnumerateDevices();
  bool CheckD16(DWORD adapter, D3DDEVTYPE type, D3DFORMAT format);
  void RestoreWindowStyle() {}
  HRESULT CreatePreviewChain();
  HRESULT CreateDepthAndPreview();
  HRESULT GetSurfaces();
  void ReportVideoMemory();
  // Play mode of the application: pos 1 is not rendered while it is on.
  virtual bool IsPlayMode() const { return true; }

  CQelLogger* m_pLogger = nullptr;
  velmD3DAdapterInfo m_Adapters[kMaxAdapters];
  DWORD m_dwNumAdapters = 0;
  DWORD m_dwAdapter = 0;
  bool m_bWindowed = false;
  HWND m_hWnd = nullptr;
  HWND m_hWndFocus = nullptr;
  HWND m_hWndPreview = nullptr;
  IDirect3D8* m_pD3D = nullptr;
  IDirect3DDevice8* m_pd3dDevice = nullptr;
  D3DPRESENT_PARAMETERS m_d3dpp{};
  D3DCAPS8 m_d3dCaps{};
  IDirect3DSurface8* m_pBackBuffer = nullptr;
  D3DSURFACE_DESC m_d3dsdBackBuffer{};
  IDirect3DSurface8* m_pPreviewBackBuffer = nullptr;
  IDirect3DSurface8* m_pDepthSurface = nullptr;
  IDirect3DSurface8* m_pDepthSurface2 = nullptr;  // never created; the engine reads it
  IDirect3DSwapChain8* m_pPreviewSwapChain = nullptr;
  D3DVIEWPORT8 m_ViewportPos0{};
  D3DVIEWPORT8 m_ViewportPos1{};
  RECT m_rcWindowBounds{0, 0, 640, 480};
  RECT m_rcWindowClient{0, 0, 640, 480};
  DWORD m_dwOffscreenSize = 0;
  ID3D8PresentSink* m_pPresentSink = nullptr;
  bool m_bLowVideoMemory = false;
  bool m_bHighVideoMemory = false;
  bool m_bVideoMemoryReported = false;

 private:
  int m_iPauseCount = 0;
  // The timer is read by the render thread and paused by the UI thread.
  std::mutex m_timerLock;
  bool m_bTimerInitialized = false;
  bool m_bUsingQPF = false;
  bool m_bTimerStopped = true;
  LONGLONG m_llQPFTicksPerSec = 0;
  LONGLONG m_llStopTime = 0;
  LONGLONG m_llLastElapsedTime = 0;
  LONGLONG m_llBaseTime = 0;
  std::function<LONGLONG()> m_tickSource;
  LONGLONG m_llInjectedTicksPerSec = 0;

  // The timer's present tick and its rate; m_timerLock is held.
  LONGLONG TimerNow(double& ticksPerSec);
};
