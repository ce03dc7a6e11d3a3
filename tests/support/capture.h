// Pictures read back for pixel checks: what the device presents, caught by a present sink, and
// any colour surface copied out through the device's own calls.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "d3d8/d3d8.h"

namespace testsupport {

// Keeps the last picture presented, with the chain and window it was presented for.
struct PresentCapture : ID3D8PresentSink {
  void OnPresent(IDirect3DSwapChain8* chain, HWND window, const BYTE* bgra, UINT width, UINT height,
                 INT pitch) override {
    lastChain = chain;
    lastWindow = window;
    w = width;
    h = height;
    argb.resize(static_cast<std::size_t>(width) * height);
    pixels.resize(argb.size());
    for (UINT y = 0; y < height; ++y) {
      std::memcpy(&argb[static_cast<std::size_t>(y) * width], bgra + static_cast<std::ptrdiff_t>(y) * pitch, width * 4);
      for (UINT x = 0; x < width; ++x) pixels[y * width + x] = argb[y * width + x] & 0xFFFFFF;
    }
    ++count;
  }
  // 0xRRGGBB at column x, row y (row 0 at the top).
  DWORD At(UINT x, UINT y) const { return pixels.at(y * w + x); }

  UINT w = 0, h = 0;
  std::vector<DWORD> pixels;  // 0xRRGGBB, top row first
  std::vector<DWORD> argb;    // as presented, alpha included
  IDirect3DSwapChain8* lastChain = nullptr;
  HWND lastWindow = nullptr;
  int count = 0;
};

// All pixels of a colour surface as A8R8G8B8 values, top row first (X8 formats read alpha 255),
// copied out through an image surface as a program would; empty when the device refuses.
inline std::vector<DWORD> ReadSurface(IDirect3DDevice8* device, IDirect3DSurface8* surface) {
  D3DSURFACE_DESC desc{};
  if (FAILED(surface->GetDesc(&desc))) return {};
  IDirect3DSurface8* image = nullptr;
  if (FAILED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image))) return {};
  std::vector<DWORD> out;
  D3DLOCKED_RECT lr{};
  if (SUCCEEDED(device->CopyRects(surface, nullptr, 0, image, nullptr)) &&
      SUCCEEDED(image->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    out.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
      const BYTE* row = static_cast<const BYTE*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch;
      for (UINT x = 0; x < desc.Width; ++x) {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        if (desc.Format == D3DFMT_X8R8G8B8) v |= 0xFF000000u;
        out[y * desc.Width + x] = v;
      }
    }
    image->UnlockRect();
  }
  image->Release();
  return out;
}

// The back buffer of the device's own swap chain.
inline std::vector<DWORD> ReadBackBuffer(IDirect3DDevice8* device) {
  IDirect3DSurface8* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) return {};
  auto pixels = ReadSurface(device, back);
  back->Release();
  return pixels;
}

}  // namespace testsupport
