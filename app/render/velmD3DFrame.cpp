/*
 * Owns the Direct3D 8 object and device of the output window. CreateD3D lists adapters, device
 * types and display modes and picks a windowed device; Setup3DEnvironment then creates the device
 * from that choice, with a main back buffer, one D16 depth surface and, when windowed, a 64x64
 * preview swap chain, and Reset3DEnvironment rebuilds them after a resize. A mutex-guarded timer
 * gives each frame its step, and Render3DEnvironment draws position 0 on every frame that time
 * advances and the preview position 1 at a lower rate.
 */
#include "velmD3DFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "QelLogger.h"
#include "velmSettings.h"
#include "velmStringTable.h"
#include "velmUIServices.h"
#include "win/timer.h"
#include "win/winuser.h"

// A static function pointer; when it is null, CreateD3D gets no object and fails with E_FAIL.
velmD3DFrame::Direct3DCreateFunc velmD3DFrame::s_pfnDirect3DCreate8 = &Direct3DCreate8;

namespace {

// WM_SIZE values of wParam for a minimized window and for one hidden by another window's maximize.
#define SIZE_MINIMIZED 1
#define SIZE_MAXHIDE 4

// Falls back to the given default when there is no settings object.
int SettingInt(const char* section, const char* key, int defaultValue) {
  velmSettings* settings = velmGetSettings();
  return settings ? settings->GetSettingInt(section, key, defaultValue) : defaultValue;
}

// Only the two 32-bit RGB formats count; 16-bit formats such as R5G6B5 do not.
bool Is32Bit(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

}  // namespace

velmD3DFrame::velmD3DFrame() {
  // Export advances the show by one 24th of a second per frame, about 0.0417 s.
  m_fExportStep = 1.0f / 24.0f;
  m_iMultiSample = 0;
}

velmD3DFrame::~velmD3DFrame() {
  // Only the Direct3D object is let go here; the device and its surfaces are released in
  // Release3DEnvironment.
  SafeRelease(m_pD3D);
}

// ---------------------------------------------------------------------------------------------
// Direct3D and the device list

HRESULT velmD3DFrame::CreateD3D(HINSTANCE, CQelLogger* logger) {
  m_pLogger = logger;
  m_pD3D = s_pfnDirect3DCreate8 ? s_pfnDirect3DCreate8(D3D_SDK_VERSION) : nullptr;
  if (!m_pD3D) {
    if (m_pLogger) m_pLogger->WriteMessage(0, "Failed 'Direct3DCreate8'");
    return E_FAIL;
  }
  const int offscreen = SettingInt("DirectX", "OffscreenSize", 0);
  // Hand-edited values outside 0..2 keep the middle size rather than none at all.
  m_dwOffscreenSize = offscreen == 0 ? 256 : (offscreen == 2 ? 1024 : 512);
  // The raw value is written back, so an absent key is stored as 0.
  if (velmSettings* settings = velmGetSettings()) settings->SetSettingInt("DirectX", "OffscreenSize", offscreen);

  // Enumeration also picks a windowed adapter and device; without one the object is released and
  // creation fails.
  if (FAILED(EnumerateDevices())) {
    SafeRelease(m_pD3D);
    return E_FAIL;
  }
  if (velmSettings* settings = velmGetSettings()) {
    // A stored adapter name overrides the enumeration's choice and is matched by exact text; when
    // no adapter matches, adapter 0 is used, even if enumeration picked another.
    const CString adapter = settings->GetSettingString("DirectX", "Adapter", "");
    if (!adapter.IsEmpty()) {
      m_dwAdapter = 0;
      for (DWORD i = 0; i < m_dwNumAdapters; ++i) {
        if (std::strcmp(m_Adapters[i].d3dAdapterIdentifier.Description, adapter) == 0) {
          m_dwAdapter = i;
          break;
        }
      }
    } else {
      // With no stored name, the description of the adapter enumeration chose is saved under
      // Adapter.
      settings->SetSettingString("DirectX", "Adapter", m_Adapters[m_dwAdapter].d3dAdapterIdentifier.Description);
    }
  }
  return 0;
}

// Negative when a sorts first: formats by descending enum value, then width and height ascending,
// so within one format 640x480 comes before 800x600.
int velmD3DFrame::CompareModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  if (a.Format != b.Format) return a.Format > b.Format ? -1 : 1;
  if (a.Width != b.Width) return a.Width < b.Width ? -1 : 1;
  if (a.Height != b.Height) return a.Height < b.Height ? -1 : 1;
  return 0;
}

// A format passes only when a D16 depth buffer can be made on it and matches it as render target;
// every kept mode is then given D3DFMT_D16.
bool velmD3DFrame::CheckD16(DWORD adapter, D3DDEVTYPE type, D3DFORMAT format) {
  return SUCCEEDED(m_pD3D->CheckDeviceFormat(adapter, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                              D3DFMT_D16)) &&
         SUCCEEDED(m_pD3D->CheckDepthStencilMatch(adapter, type, format, format, D3DFMT_D16));
}

HRESULT velmD3DFrame::EnumerateDevices() {
  // HAL is listed before REF, so an adapter holds at most these two device entries.
  static const D3DDEVTYPE kTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
  static const char* kTypeNames[] = {"HAL", "REF"};
  m_dwNumAdapters = 0;
  // Adapters beyond kMaxAdapters are not looked at.
  const UINT adapterCount = std::min<UINT>(m_pD3D->GetAdapterCount(), kMaxAdapters);
  for (UINT adapter = 0; adapter < adapterCount; ++adapter) {
    // The slot is filled before the adapter is known to qualify; m_dwNumAdapters only advances
    // when it has a device, so a rejected adapter is overwritten by the next.
    velmD3DAdapterInfo& info = m_Adapters[m_dwNumAdapters];
    info = velmD3DAdapterInfo{};
    m_pD3D->GetAdapterIdentifier(adapter, D3DENUM_NO_WHQL_LEVEL, &info.d3dAdapterIdentifier);
    m_pD3D->GetAdapterDisplayMode(adapter, &info.d3ddmDesktop);

    std::vector<D3DDISPLAYMODE> modes;
    // The desktop format goes first, so it is checked even when no listed mode uses it.
    std::vector<D3DFORMAT> formats{info.d3ddmDesktop.Format};
    const UINT modeCount = m_pD3D->GetAdapterModeCount(adapter);
    for (UINT m = 0; m < modeCount; ++m) {
      D3DDISPLAYMODE mode{};
      if (FAILED(m_pD3D->EnumAdapterModes(adapter, m, &mode))) continue;
      // Modes below 640x400 are skipped, and a repeat of width, height and format, such as the
      // same mode at another refresh rate, is dropped.
      if (mode.Width < 640 || mode.Height < 400) continue;
      const bool duplicate = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& k) {
        return k.Width == mode.Width && k.Height == mode.Height && k.Format == mode.Format;
      });
      if (duplicate) continue;
      modes.push_back(mode);
      if (std::find(formats.begin(), formats.end(), mode.Format) == formats.end()) formats.push_back(mode.Format);
    }
    // Stable, so equal modes keep their enumeration order.
    std::stable_sort(modes.begin(), modes.end(),
                     [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) { return CompareModes(a, b) < 0; });

    for (int t = 0; t < 2; ++t) {
      // As with adapters, a type without usable modes is written here and then reused by the next
      // type.
      velmD3DDeviceInfo& device = info.devices[info.dwNumDevices];
      device = velmD3DDeviceInfo{};
      device.DeviceType = kTypes[t];
      device.strDesc = kTypeNames[t];
      m_pD3D->GetDeviceCaps(adapter, kTypes[t], &device.d3dCaps);

      std::vector<D3DFORMAT> kept;
      std::vector<DWORD> keptBehavior;
      for (D3DFORMAT format : formats) {
        // The format must work as both display and back buffer in full-screen use for this device
        // type.
        if (FAILED(m_pD3D->CheckDeviceType(adapter, kTypes[t], format, format, FALSE))) continue;
        std::vector<DWORD> tries;
        // Vertex processing kinds are tried from full hardware down to software; the first one
        // ConfirmDevice accepts is stored for the format.
        if (device.d3dCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
          if (device.d3dCaps.DevCaps & D3DDEVCAPS_PUREDEVICE)
            tries.push_back(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
          tries.insert(tries.end(), {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING});
        } else {
          tries.push_back(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
        }
        DWORD behavior = 0;
        bool accepted = false;
        for (DWORD b : tries) {
          // A non-negative result from ConfirmDevice accepts the behavior.
          if (ConfirmDevice(&device.d3dCaps, b, format) >= 0) {
            behavior = b;
            accepted = true;
            break;
          }
        }
        // A format with no accepted behavior or no D16 depth is dropped, and with it every mode of
        // that format.
        if (!accepted || !CheckD16(adapter, kTypes[t], format)) continue;
        kept.push_back(format);
        keptBehavior.push_back(behavior);
      }

      for (const D3DDISPLAYMODE& mode : modes) {
        const auto it = std::find(kept.begin(), kept.end(), mode.Format);
        // Modes past kMaxModes are dropped without notice.
        if (it == kept.end() || device.dwNumModes >= static_cast<DWORD>(velmD3DDeviceInfo::kMaxModes)) continue;
        velmD3DModeInfo& record = device.modes[device.dwNumModes++];
        record.Width = mode.Width;
        record.Height = mode.Height;
        record.Format = mode.Format;
        // kept and keptBehavior are parallel, so the index of the format gives its behavior.
        record.dwBehavior = keptBehavior[static_cast<std::size_t>(it - kept.begin())];
        record.DepthStencilFormat = D3DFMT_D16;
      }
      // Picks 640x480 and prefers a 32-bit one: the loop stops at the first 32-bit 640x480,
      // otherwise keeps the last 640x480 seen, and with none mode 0 stays current.
      device.dwCurrentMode = 0;
      for (DWORD m = 0; m < device.dwNumModes; ++m) {
        if (device.modes[m].Width == 640 && device.modes[m].Height == 480) {
          device.dwCurrentMode = m;
          if (Is32Bit(device.modes[m].Format)) break;
        }
      }
      // Windowed use needs the desktop format to have survived the checks and the driver to render
      // in a window.
      const bool desktopKept = std::find(kept.begin(), kept.end(), info.d3ddmDesktop.Format) != kept.end();
      if (desktopKept && (device.d3dCaps.Caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
        device.bCanDoWindowed = TRUE;
        device.bWindowed = TRUE;
      }
      // A type with no usable mode is not counted.
      if (device.dwNumModes > 0) ++info.dwNumDevices;
    }
    if (info.dwNumDevices > 0) ++m_dwNumAdapters;
  }

  bool found = false;
  // The first device, in adapter order, that can run windowed becomes current; a setup with no
  // windowed device ends in E_FAIL.
  for (DWORD a = 0; a < m_dwNumAdapters && !found; ++a) {
    for (DWORD d = 0; d < m_Adapters[a].dwNumDevices; ++d) {
      if (m_Adapters[a].devices[d].bWindowed) {
        m_Adapters[a].dwCurrentDevice = d;
        m_dwAdapter = a;
        m_bWindowed = true;
        found = true;
        break;
      }
    }
  }
  if (m_dwNumAdapters == 0 || !found) return E_FAIL;
  const velmD3DAdapterInfo& chosen = m_Adapters[m_dwAdapter];
  // A chosen device that is the reference rasterizer is refused.
  if (chosen.devices[chosen.dwCurrentDevice].DeviceType == D3DDEVTYPE_REF) return E_FAIL;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The device

HRESULT velmD3DFrame::CreatePreviewChain() {
  // A 64x64 windowed chain on the preview window in the desktop format; it has no depth buffer of
  // its own and draws with the shared depth surface.
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 64;
  pp.BackBufferFormat = m_Adapters[m_dwAdapter].d3ddmDesktop.Format;
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = m_hWndPreview;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = FALSE;
  return m_pd3dDevice->CreateAdditionalSwapChain(&pp, &m_pPreviewSwapChain);
}

HRESULT velmD3DFrame::CreateDepthAndPreview() {
  // One depth surface serves both positions, so it covers the offscreen targets too.
  const UINT depthWidth = std::max<UINT>(m_d3dpp.BackBufferWidth, m_dwOffscreenSize);
  const UINT depthHeight = std::max<UINT>(m_d3dpp.BackBufferHeight, m_dwOffscreenSize);
  // Example: an 800x600 back buffer with an offscreen size of 1024 gives a 1024x1024 depth
  // surface.
  const HRESULT hr = m_pd3dDevice->CreateDepthStencilSurface(depthWidth, depthHeight, D3DFMT_D16,
                                                             D3DMULTISAMPLE_NONE, &m_pDepthSurface);
  if (FAILED(hr)) return hr;
  // A full-screen device gets no preview chain, so m_pPreviewSwapChain stays null.
  return m_bWindowed ? CreatePreviewChain() : 0;
}

HRESULT velmD3DFrame::GetSurfaces() {
  HRESULT hr = m_pd3dDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_pBackBuffer);
  if (FAILED(hr)) return hr;
  // m_d3dsdBackBuffer keeps the back buffer's real size, which the viewport takes after a reset.
  m_pBackBuffer->GetDesc(&m_d3dsdBackBuffer);
  // The preview back buffer is fetched only when the preview chain exists.
  if (m_pPreviewSwapChain) {
    hr = m_pPreviewSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_pPreviewBackBuffer);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT velmD3DFrame::Setup3DEnvironment() {
  if (!m_pD3D) return E_FAIL;
  FrameTimer(TIMER_START);
  m_rcWindowBounds = m_rcWindowClient;
  velmD3DAdapterInfo& adapter = m_Adapters[m_dwAdapter];
  velmD3DDeviceInfo& device = adapter.devices[adapter.dwCurrentDevice];
  const velmD3DModeInfo& mode = device.modes[device.dwCurrentMode];
  // The UI thread and the render thread both use the device.
  const DWORD behavior = mode.dwBehavior | D3DCREATE_MULTITHREADED;
  (void)SettingInt("DirectX", "Multisample", 0);  // read, but multisampling stays off
  m_iMultiSample = 0;
  RestoreWindowStyle();

  m_d3dpp = D3DPRESENT_PARAMETERS{};
  m_d3dpp.Windowed = device.bWindowed;
  m_d3dpp.BackBufferCount = 1;
  m_d3dpp.MultiSampleType = D3DMULTISAMPLE_NONE;
  m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  m_d3dpp.EnableAutoDepthStencil = FALSE;
  m_d3dpp.hDeviceWindow = m_hWnd;
  // The back buffer takes the client rectangle's size, so m_rcWindowClient must be set before this
  // call.
  m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
  m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
  m_d3dpp.BackBufferFormat = adapter.d3ddmDesktop.Format;
  // Viewport 0 covers the whole back buffer.
  m_ViewportPos0 = D3DVIEWPORT8{0, 0, m_d3dpp.BackBufferWidth, m_d3dpp.BackBufferHeight, 0.0f, 1.0f};

  // A device whose caps report D3DPMISCCAPS_NULLREFERENCE is refused before creation.
  if (device.d3dCaps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) return E_FAIL;
  // Created on the focus window while presenting to m_hWnd, as set in m_d3dpp.
  HRESULT hr = m_pD3D->CreateDevice(m_dwAdapter, device.DeviceType, m_hWndFocus, behavior, &m_d3dpp, &m_pd3dDevice);
  if (FAILED(hr)) return hr;
  // The present sink is attached only when one was given.
  if (m_pPresentSink) D3D8SetPresentSink(m_pd3dDevice, m_pPresentSink);
  ReportVideoMemory();

  hr = CreateDepthAndPreview();
  if (FAILED(hr)) return hr;
  // Viewport 1 is the 64x64 preview and is set only when windowed.
  if (m_bWindowed) m_ViewportPos1 = D3DVIEWPORT8{0, 0, 64, 64, 0.0f, 1.0f};
  m_pd3dDevice->GetDeviceCaps(&m_d3dCaps);
  hr = GetSurfaces();
  if (FAILED(hr)) return hr;
  // The preview accumulator starts empty, so the first preview waits for about four frames' time.
  m_fAccumulatedPos1Time = 0.0f;
  return 0;
}

void velmD3DFrame::ReportVideoMemory() {
  // Asked once per run, as the device gives it; a driver that does not say gives no notice.
  if (m_bVideoMemoryReported) return;
  // Marked before the query, so a failed query is not tried again either.
  m_bVideoMemoryReported = true;
  ULONGLONG total = 0, free = 0;
  if (FAILED(D3D8QueryVideoMemory(m_pd3dDevice, &total, &free))) return;
  char line[128];
  std::snprintf(line, sizeof(line), "Texture Memory: ( %llu / %llu )", static_cast<unsigned long long>(free),
                static_cast<unsigned long long>(total));
  if (m_pLogger) m_pLogger->WriteMessage(1, line);
  // 64,000,000 free bytes mark high memory and under 4,000,000 low; the second check lowers the
  // high mark to 32,000,000, and both log lines print the same free and total figures.
  if (free >= 64000000ull) m_bHighVideoMemory = true;
  if (free < 4000000ull) m_bLowVideoMemory = true;
  std::snprintf(line, sizeof(line), "Local Video Memory: ( %llu / %llu )", static_cast<unsigned long long>(free),
                static_cast<unsigned long long>(total));
  if (m_pLogger) m_pLogger->WriteMessage(1, line);
  if (free >= 32000000ull) m_bHighVideoMemory = true;
  // The high-memory notice is shown only while OffscreenSize is still 0, the 256 size.
  if (m_bLowVideoMemory) velmConfirm("LOWVIDEOMEMORY", IDS_LOW_VIDEO_MEMORY, true);
  if (m_bHighVideoMemory && SettingInt("DirectX", "OffscreenSize", 0) < 1)
    velmConfirm("HIGHVIDEOMEMORY", IDS_HIGH_VIDEO_MEMORY, true);
}

HRESULT velmD3DFrame::Reset3DEnvironment() {
  if (!m_pd3dDevice) return E_FAIL;
  // Device objects are invalidated and every surface and the preview chain released before Reset,
  // since Direct3D 8 does not reset a device that still has default-pool resources.
  HRESULT hr = InvalidateDeviceObjects();
  if (FAILED(hr)) return hr;
  SafeRelease(m_pBackBuffer);
  SafeRelease(m_pPreviewBackBuffer);
  SafeRelease(m_pDepthSurface);
  SafeRelease(m_pPreviewSwapChain);
  // The new size comes from the client rectangle, the same way as at setup.
  m_d3dpp.BackBufferWidth = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
  m_d3dpp.BackBufferHeight = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
  hr = m_pd3dDevice->Reset(&m_d3dpp);
  if (FAILED(hr)) return hr;
  hr = CreateDepthAndPreview();
  if (FAILED(hr)) return hr;
  hr = GetSurfaces();
  if (FAILED(hr)) return hr;
  // Viewport 0 follows the back buffer size read back by GetSurfaces.
  m_ViewportPos0 = D3DVIEWPORT8{0, 0, m_d3dsdBackBuffer.Width, m_d3dsdBackBuffer.Height, 0.0f, 1.0f};
  m_ViewportPos1 = D3DVIEWPORT8{0, 0, 64, 64, 0.0f, 1.0f};
  m_fAccumulatedPos1Time = 0.0f;
  return 0;
}

HRESULT velmD3DFrame::Release3DEnvironment() {
  // Cleared first, so the message handler stops using the device while it is torn down.
  m_bActive = 0;
  m_bReady = 0;
  OneTimeSceneCleanup();
  if (m_pd3dDevice) {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    // The surfaces go before the device, so that it is the last reference.
    SafeRelease(m_pBackBuffer);
    SafeRelease(m_pPreviewBackBuffer);
    SafeRelease(m_pDepthSurface);
    SafeRelease(m_pDepthSurface2);
    SafeRelease(m_pPreviewSwapChain);
    // The present sink is detached before the device is released.
    D3D8SetPresentSink(m_pd3dDevice, nullptr);
    SafeRelease(m_pd3dDevice);
  }
  // These run when there was no device too, so surfaces and the Direct3D object are released
  // either way.
  SafeRelease(m_pBackBuffer);
  SafeRelease(m_pPreviewBackBuffer);
  SafeRelease(m_pDepthSurface);
  SafeRelease(m_pDepthSurface2);
  SafeRelease(m_pPreviewSwapChain);
  SafeRelease(m_pD3D);
  return FinalCleanup();
}

void velmD3DFrame::PauseFrame(bool pause) {
  // A count, so nested pauses from menu and size-move need as many resumes: two pauses and one
  // resume still leave the frame not ready.
  m_iPauseCount += pause ? 1 : -1;
  m_bReady = m_iPauseCount == 0 ? 1 : 0;
  // The timer stops only on the first pause and starts again only when the count is back at zero,
  // which also empties the preview accumulator.
  if (pause && m_iPauseCount == 1) FrameTimer(TIMER_STOP);
  if (m_iPauseCount == 0) {
    FrameTimer(TIMER_START);
    m_fAccumulatedPos1Time = 0.0f;
  }
}

// ---------------------------------------------------------------------------------------------
// Window messages

LRESULT velmD3DFrame::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      m_bActive = (wParam == SIZE_MAXHIDE || wParam == SIZE_MINIMIZED) ? 0 : 1;
      break;
    case WM_CLOSE:
      // Closing tears down Direct3D and returns 0 at once.
      Release3DEnvironment();
      return 0;
    case WM_SETCURSOR:
      // Returning 1 while active and ready stops further cursor handling for the message.
      if (m_bActive && m_bReady) return 1;
      break;
    case WM_MOUSEMOVE:
      // The device's cursor follows the mouse only while active and ready.
      if (m_bActive && m_bReady && m_pd3dDevice)
        m_pd3dDevice->SetCursorPosition(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 0);
      break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
      PauseFrame(true);
      break;
    // Each exit message resumes once, matching the pause of its enter message.
    case WM_EXITMENULOOP:
      PauseFrame(false);
      break;
    case WM_POWERBROADCAST:
      if (wParam == 0 || wParam == 7) return 1;
      break;
    case WM_EXITSIZEMOVE: {
      PauseFrame(false);
      const UINT width = static_cast<UINT>(m_rcWindowClient.right - m_rcWindowClient.left);
      const UINT height = static_cast<UINT>(m_rcWindowClient.bottom - m_rcWindowClient.top);
      // The device is reset only when the finished drag changed the client size, and only for an
      // active windowed device; a failed reset leaves m_bReady at 0.
      if (m_bActive && m_bWindowed && m_pd3dDevice &&
          (width != m_d3dpp.BackBufferWidth || height != m_d3dpp.BackBufferHeight)) {
        m_bReady = 0;
        if (FAILED(Reset3DEnvironment())) return 0;
        m_bReady = 1;
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The timer

LONGLONG velmD3DFrame::TimerNow(double& ticksPerSec) {
  // An injected tick source replaces the hardware clock, with its own ticks per second.
  if (m_tickSource) {
    ticksPerSec = static_cast<double>(m_llInjectedTicksPerSec);
    return m_tickSource();
  }
  // The performance frequency is asked for once; without a performance counter the clock uses
  // timeGetTime in milliseconds.
  if (!m_bTimerInitialized) {
    m_bTimerInitialized = true;
    LARGE_INTEGER frequency{};
    m_bUsingQPF = QueryPerformanceFrequency(&frequency) != 0;
    if (m_bUsingQPF) m_llQPFTicksPerSec = frequency.QuadPart;
  }
  if (m_bUsingQPF) {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    ticksPerSec = static_cast<double>(m_llQPFTicksPerSec);
    return count.QuadPart;
  }
  ticksPerSec = 1000.0;
  return timeGetTime();
}

void velmD3DFrame::SetTickSource(std::function<LONGLONG()> ticks, LONGLONG ticksPerSecond) {
  std::lock_guard<std::mutex> hold(m_timerLock);
  // A null source or a rate of zero or less clears the injection, and the hardware clock is used
  // again.
  m_tickSource = ticks && ticksPerSecond > 0 ? std::move(ticks) : nullptr;
  m_llInjectedTicksPerSec = ticksPerSecond;
}

double velmD3DFrame::FrameStep(double& time) {
  std::lock_guard<std::mutex> hold(m_timerLock);
  double ticksPerSec = 1000.0;
  LONGLONG now = TimerNow(ticksPerSec);
  // While stopped, time stands at the stop time; since stopping also set the last mark there,
  // elapsed is 0 and Render3DEnvironment draws nothing.
  if (m_llStopTime != 0) now = m_llStopTime;
  double elapsed = static_cast<double>(now - m_llLastElapsedTime) / ticksPerSec;
  if (elapsed > kMaxFrameStep) {
    // The time beyond the step never happened for the show: the program time skips it.
    m_llBaseTime += (now - m_llLastElapsedTime) - static_cast<LONGLONG>(kMaxFrameStep * ticksPerSec);
    elapsed = kMaxFrameStep;
  }
  m_llLastElapsedTime = now;
  // Program time is now minus the base, so stopped spans and capped stalls both stay out of it.
  time = static_cast<double>(now - m_llBaseTime) / ticksPerSec;
  return elapsed;
}

double velmD3DFrame::FrameTimerSeconds(int command) {
  std::lock_guard<std::mutex> hold(m_timerLock);
  double ticksPerSec = 1000.0;
  LONGLONG now = TimerNow(ticksPerSec);
  // While stopped, every command but start and absolute time reads the stop time.
  if (m_llStopTime != 0 && command != TIMER_START && command != TIMER_GETABSOLUTETIME) now = m_llStopTime;

  switch (command) {
    case TIMER_RESET:
      m_llBaseTime = now;
      m_llLastElapsedTime = now;
      m_llStopTime = 0;
      m_bTimerStopped = false;
      return 0.0;
    case TIMER_START:
      // Starting after a stop moves the base by the stopped span: stopped at 5000 and started at
      // 7000 ticks, the base gains 2000 and program time goes on where it stopped.
      if (m_bTimerStopped) m_llBaseTime += now - m_llStopTime;
      m_llStopTime = 0;
      m_llLastElapsedTime = now;
      m_bTimerStopped = false;
      return 0.0;
    case TIMER_STOP:
      m_llStopTime = now;
      m_llLastElapsedTime = now;
      m_bTimerStopped = true;
      return 0.0;
    case TIMER_ADVANCE:
      // Advance moves the stop time by a tenth of a second's ticks: 100 at 1000 ticks per second.
      m_llStopTime += static_cast<LONGLONG>(ticksPerSec / 10.0);
      return 0.0;
    case TIMER_GETABSOLUTETIME:
      return static_cast<double>(now) / ticksPerSec;
    case TIMER_GETAPPTIME:
      return static_cast<double>(now - m_llBaseTime) / ticksPerSec;
    case TIMER_GETELAPSEDTIME: {
      // Reading the elapsed time also moves the last mark, so two calls in a row give the time
      // between them.
      const double elapsed = static_cast<double>(now - m_llLastElapsedTime) / ticksPerSec;
      m_llLastElapsedTime = now;
      return elapsed;
    }
    default:
      // Unknown commands give -1.
      return -1.0;
  }
}

// ---------------------------------------------------------------------------------------------
// The frame step

HRESULT velmD3DFrame::Render3DEnvironment() {
  if (!m_pd3dDevice) return E_FAIL;
  // Export draws only position 0 and steps time by the fixed export step, so exported frames are
  // evenly spaced however long each one took to draw.
  if (m_bExportMode) {
    FrameMovePos0();
    RenderPos0();
    AfterRender();
    const HRESULT hr = m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    m_fElapsedTime = m_fExportStep.load();
    m_fTime = m_fTime + m_fExportStep;
    m_dTime = m_dTime + m_fExportStep;
    return 0;
  }
  double exact = 0.0;
  const float dt = static_cast<float>(FrameStep(exact));
  const float t = static_cast<float>(exact);
  // No time passed, as while the timer is stopped: nothing is drawn or presented.
  if (dt == 0.0f) return 0;
  m_dTime = exact;
  m_fTime = t;
  m_fElapsedTime = dt;
  FrameMovePos0();
  RenderPos0();
  const HRESULT hr = m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
  if (FAILED(hr)) return hr;

  const bool playMode = IsPlayMode();
  const bool request = m_bThumbnailRequest != 0;
  // Position 1 is drawn outside play mode, or at once when a thumbnail is asked for.
  if (!playMode || request) {
    m_fAccumulatedPos1Time = m_fAccumulatedPos1Time + dt;
    // It runs once the gathered time exceeds four times the current step: at a steady 1/60 s this
    // is about every fifth frame, stepping by 5/60 s, and the step is never above 4 s.
    if (m_fAccumulatedPos1Time > 4.0f * dt || request) {
      m_fElapsedTime = std::min(m_fAccumulatedPos1Time.load(), 4.0f);
      m_fAccumulatedPos1Time = 0.0f;
      // The preview is drawn without multisample antialiasing.
      m_pd3dDevice->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
      FrameMovePos1();
      RenderPos1();
      if (request) {
        // A thumbnail request is answered with AfterRender after position 1 and then cleared.
        AfterRender();
        m_bThumbnailRequest = 0;
      }
      // Returns the preview's present result, or 0 when there is no preview chain.
      return m_pPreviewSwapChain ? m_pPreviewSwapChain->Present(nullptr, nullptr, nullptr, nullptr) : 0;
    }
  }
  // In play mode the preview is cleared to black and presented, so it shows nothing while the show
  // plays.
  if (playMode && !request && m_bActive && m_pPreviewSwapChain) {
    m_pd3dDevice->SetRenderTarget(m_pPreviewBackBuffer, m_pDepthSurface);
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
    return m_pPreviewSwapChain->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // Here hr is the main Present result, which has already been checked as a success.
  return hr;
}
