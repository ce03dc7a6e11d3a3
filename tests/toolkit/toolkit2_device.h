// The device tests' headless device (OpenGL through EGL, software rasteriser) for the toolkit's
// texture and text tests, and a filled rectangle drawn by the fixed-function pipeline.
#pragma once

#include <gtest/gtest.h>

#include "D3D8Fixture.h"

namespace toolkit2 {

using HeadlessDevice = d3d8test::DeviceTest;

// A pre-transformed rectangle of one colour.
inline void FillRect(IDirect3DDevice8* device, float x0, float y0, float x1, float y1, DWORD colour) {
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

// The red, green and blue of 0xRRGGBB, each within tol.
inline testing::AssertionResult NearColour(DWORD got, DWORD rgb, int tol = 6) {
  return d3d8test::Near(got, ((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f,
                        tol, false);
}

}  // namespace toolkit2
