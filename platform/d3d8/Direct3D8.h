// The Direct3D 8 factory with its one adapter: the OpenGL renderer EGL gives this process.
#pragma once

#include <atomic>
#include <string>

#include "d3d8/d3d8.h"

namespace velmora::d3d8 {

// A COM object created with one reference; the private destructor means only Release can delete
// it.
class Direct3D8 final : public IDirect3D8 {
 public:
  Direct3D8() = default;
  // Probes the GL once for the adapter's identifier and caps; false when no context can be made.
  bool Initialize(std::string* error);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  // Software devices are refused.
  HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
  // A single adapter; the other methods accept only ordinal 0.
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override;
  UINT GetAdapterModeCount(UINT Adapter) override;
  HRESULT EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override;
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat,
                          BOOL Windowed) override;
  HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                            D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
                                     D3DMULTISAMPLE_TYPE MultiSampleType) override;
  HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                 D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override;
  // No monitor handle is given.
  HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice8** ppReturnedDeviceInterface) override;

 private:
  ~Direct3D8() override = default;
  // Starts at one, the reference Direct3DCreate8 hands to its caller.
  std::atomic<ULONG> refs_{1};
  // Filled once by Initialize from the probe context; GetDeviceCaps copies it out.
  D3DCAPS8 caps_{};
  // The GL renderer name, reported as the adapter description.
  std::string renderer_;
};

// Fills the caps from the current GL context.
void FillCapsFromContext(D3DCAPS8* caps);

}  // namespace velmora::d3d8
