// Placeholder entry points until the device lands.
#include "d3d8/d3d8.h"

// Each entry point reports absence: creation gives a null object, the device helpers return
// E_NOTIMPL, and the live GL object count is zero.
IDirect3D8* Direct3DCreate8(UINT) { return nullptr; }
HRESULT D3D8SetPresentSink(IDirect3DDevice8*, ID3D8PresentSink*) { return E_NOTIMPL; }
HRESULT D3D8SimulateDeviceLost(IDirect3DDevice8*) { return E_NOTIMPL; }
HRESULT D3D8SimulateFocusRegained(IDirect3DDevice8*) { return E_NOTIMPL; }
UINT D3D8LiveGLObjectCount(IDirect3DDevice8*) { return 0; }
HRESULT D3D8QueryVideoMemory(IDirect3DDevice8*, ULONGLONG*, ULONGLONG*) { return E_NOTIMPL; }
