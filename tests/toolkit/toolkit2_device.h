// A real headless device (OpenGL through EGL, software rasteriser) with the back buffer handed
// to the test at Present.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "d3d8/d3d8.h"

namespace toolkit2 {

struct PresentCapture final : ID3D8PresentSink {
  void OnPresent(IDirect3DSwapChain8*, HWND, const BYTE* bgra, UINT width, UINT height, INT pitch) override {
    w = width;
    h = height;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (UINT y = 0; y < height; ++y)
      for (UINT x = 0; x < width; ++x) {
        const BYTE* p = bgra + static_cast<std::ptrdiff_t>(y) * pitch + x * 4;
        pixels[y * width + x] = p[0] | (p[1] << 8) | (p[2] << 16);
      }
  }
  DWORD At(UINT x, UINT y) const { return pixels.at(y * w + x); }
  UINT w = 0, h = 0;
  std::vector<DWORD> pixels;
};

class HeadlessDevice : public testing::Test {
 protected:
  static constexpr UINT kSize = 64;

  void SetUp() override {
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr) << "no OpenGL 3.3 context";
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    ASSERT_EQ(D3D8SetPresentSink(device, &capture), D3D_OK);
  }
  void TearDown() override {
    if (device) {
      D3D8SetPresentSink(device, nullptr);
      device->Release();
    }
    if (d3d) d3d->Release();
  }

  // A pre-transformed rectangle of one colour, drawn with the fixed-function pipeline.
  void FillRect(float x0, float y0, float x1, float y1, DWORD colour) {
    struct V {
      float x, y, z, rhw;
      DWORD c;
    } const quad[4] = {{x0, y0, 0.5f, 1, colour}, {x1, y0, 0.5f, 1, colour}, {x0, y1, 0.5f, 1, colour},
                       {x1, y1, 0.5f, 1, colour}};
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  PresentCapture capture;
};

// Each channel of 0xRRGGBB within tol.
inline testing::AssertionResult NearColour(DWORD got, DWORD want, int tol = 6) {
  for (int s = 0; s < 24; s += 8) {
    const int g = (got >> s) & 0xFF, e = (want >> s) & 0xFF;
    if (std::abs(g - e) > tol)
      return testing::AssertionFailure() << std::hex << "got 0x" << (got & 0xFFFFFF) << ", want 0x" << want;
  }
  return testing::AssertionSuccess();
}

}  // namespace toolkit2
