/*
 * Builds the swap chain's single back buffer as a render-target Surface8 whose container is the
 * chain. Present is forwarded to the device. GetBackBuffer hands that one surface out with a
 * reference added.
 */
#include "d3d8/SwapChain8.h"

#include "d3d8/Device8.h"

namespace velmora::d3d8 {

SwapChain8::SwapChain8(Device8* device, const D3DPRESENT_PARAMETERS& params, D3DPOOL pool, bool counted)
    : DeviceChild(device, pool, counted), params_(params) {
  Surface8::Params p;
  p.kind = Surface8::Kind::BackBuffer;
  p.info = FindFormat(params.BackBufferFormat);
  p.width = params.BackBufferWidth;
  p.height = params.BackBufferHeight;
  p.usage = D3DUSAGE_RENDERTARGET;
  p.pool = D3DPOOL_DEFAULT;
  // The back buffer shares the chain's reference count, so GetContainer on it leads back here.
  p.container = this;
  p.containerIid = &IID_IDirect3DSwapChain8;
  backBuffer_ = std::make_unique<Surface8>(device, p);
}

SwapChain8::~SwapChain8() { DropLatePicture(); }

void SwapChain8::DropLatePicture() {
  // The storage may still be attached where the last frame was drawn.
  if (late.storage) device_->ForgetGlObject(late.storage.get(), 0);
  late = LatePicture{};
}

HRESULT SwapChain8::QueryInterface(REFIID riid, void** object) {
  return QueryOwn(riid, object, {&IID_IDirect3DSwapChain8});
}

HRESULT SwapChain8::Present(const RECT* src, const RECT*, HWND window, const RGNDATA*) {
  // A null override window falls back to the device window given at creation.
  return device_->PresentChain(this, src, window ? window : params_.hDeviceWindow);
}

HRESULT SwapChain8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;  // one back buffer is kept, whatever the count asked
  // The caller gets its own reference, released through the surface.
  backBuffer_->AddRef();
  *out = backBuffer_.get();
  return D3D_OK;
}

}  // namespace velmora::d3d8
