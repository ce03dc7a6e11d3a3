// A swap chain: one back buffer (a GL texture) and the window its pictures are for. Present
// reads the back buffer back and hands it to the device's present sink.
#pragma once

#include <cstdint>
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

  // For a sink that takes pictures one present late: the picture presented last, kept in its own
  // storage (traded with the back buffer's) while the next frame is drawn, and read back at the
  // next present, when the GL has long finished it.
  struct LatePicture {
    GlTexture storage;
    GlFence drawn;  // after everything drawn into it
    RECT rect{};
    HWND window = nullptr;
    std::uint64_t sinkSerial = 0;  // the device's sink it was presented for
    bool pending = false;
  };
  LatePicture late;
  // Lets the kept picture and its storage go.
  void DropLatePicture();

 private:
  D3DPRESENT_PARAMETERS params_;
  std::unique_ptr<Surface8> backBuffer_;
};

}  // namespace velmora::d3d8
