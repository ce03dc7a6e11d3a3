// A swap chain: one back buffer (a GL texture) and the window its pictures are for. Present
// reads the back buffer back and hands it to the device's present sink.
#pragma once

#include <memory>

#include "d3d8/DeviceChild.h"
#include "d3d8/Surface8.h"

namespace velmora::d3d8 {

class SwapChain8 final : public DeviceChild<IDirect3DSwapChain8> {
 public:
  // The context must be current.
  SwapChain8(Device8* device, const D3DPRESENT_PARAMETERS& params, D3DPOOL pool, bool counted);
  ~SwapChain8() override;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const RGNDATA* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;

  Surface8* backBuffer() const { return backBuffer_.get(); }
  const D3DPRESENT_PARAMETERS& params() const { return params_; }

  // Pictures read back into pack buffers, taken out one present later; two used in turn.
  struct LateRead {
    GlBuffer buffer;
    std::size_t capacity = 0;
    UINT width = 0, height = 0;
    HWND window = nullptr;
    bool pending = false;
  };
  LateRead lateReads[2];
  int nextLateRead = 0;

 private:
  D3DPRESENT_PARAMETERS params_;
  std::unique_ptr<Surface8> backBuffer_;
};

}  // namespace velmora::d3d8
