// A device on a small back buffer, and helpers that read pixels back through the device's own API.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "d3d8/d3d8.h"
#include "device_fixture.h"

namespace d3d8test {

// Our shader blob: the version token, then the GLSL body ended by a NUL and padded to 4 bytes.
inline std::vector<DWORD> ShaderBlob(DWORD version, const std::string& body) {
  std::vector<DWORD> blob(1 + (body.size() + 1 + 3) / 4, 0);
  blob[0] = version;
  std::memcpy(blob.data() + 1, body.data(), body.size());
  return blob;
}

struct Rgba {
  int r, g, b, a;
};

inline Rgba Unpack(DWORD argb) {
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF),
          static_cast<int>(argb >> 24)};
}

inline ::testing::AssertionResult Near(DWORD got, float r, float g, float b, float a, int tolerance = 3,
                                       bool checkAlpha = true) {
  const Rgba p = Unpack(got);
  const int want[4] = {static_cast<int>(std::lround(r * 255)), static_cast<int>(std::lround(g * 255)),
                       static_cast<int>(std::lround(b * 255)), static_cast<int>(std::lround(a * 255))};
  const int have[4] = {p.r, p.g, p.b, p.a};
  for (int i = 0; i < (checkAlpha ? 4 : 3); ++i)
    if (std::abs(want[i] - have[i]) > tolerance)
      return ::testing::AssertionFailure() << "got (" << p.r << "," << p.g << "," << p.b << "," << p.a << ") want ("
                                           << want[0] << "," << want[1] << "," << want[2] << "," << want[3] << ")";
  return ::testing::AssertionSuccess();
}

class DeviceTest : public testsupport::HeadlessDeviceTest {
 protected:
  static constexpr UINT kSize = 64;

  DeviceTest() : HeadlessDeviceTest(kSize, kSize) {}

  // All pixels of a colour surface as A8R8G8B8 values (X8 formats read alpha 255).
  std::vector<DWORD> Read(IDirect3DSurface8* surface) {
    std::vector<DWORD> pixels = testsupport::ReadSurface(dev_, surface);
    if (pixels.empty()) {
      ADD_FAILURE() << "the surface could not be read back";
      D3DSURFACE_DESC desc{};
      surface->GetDesc(&desc);
      pixels.assign(static_cast<std::size_t>(desc.Width) * desc.Height, 0);
    }
    return pixels;
  }

  std::vector<DWORD> ReadBackBuffer() {
    IDirect3DSurface8* bb = nullptr;
    EXPECT_EQ(dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    auto pixels = Read(bb);
    bb->Release();
    return pixels;
  }

  // A vertex shader over one stream; the body is GLSL as our blobs carry it.
  DWORD MakeVertexShader(const std::vector<DWORD>& declaration, const std::string& body) {
    const auto blob = ShaderBlob(D3DVS_VERSION(1, 1), body);
    DWORD handle = 0;
    EXPECT_EQ(dev_->CreateVertexShader(declaration.data(), blob.data(), &handle, 0), D3D_OK);
    return handle;
  }

  // Loads c3-c6 with the transposed matrix taking back-buffer pixel coordinates (x right,
  // y down, z as given) to clip space, and c25 with a colour.
  void LoadScreenTransform(UINT width = kSize, UINT height = kSize) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float rows[4][4] = {{2.0f / w, 0, 0, -1}, {0, -2.0f / h, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    dev_->SetVertexShaderConstant(3, rows, 4);
  }
  void LoadColour(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    dev_->SetVertexShaderConstant(25, c, 1);
  }

  // A managed A8R8G8B8 texture of one level filled row by row, top row first.
  IDirect3DTexture8* TextureFromPixels(UINT width, UINT height, const std::vector<DWORD>& pixels) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    if (!t) return nullptr;
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < height; ++y)
      std::memcpy(static_cast<BYTE*>(lr.pBits) + static_cast<std::ptrdiff_t>(y) * lr.Pitch, &pixels[y * width],
                  width * 4);
    t->UnlockRect(0);
    return t;
  }

  // the names the device tests use for the shared fixture's device
  IDirect3D8*& d3d_ = d3d;
  IDirect3DDevice8*& dev_ = device;
  D3DPRESENT_PARAMETERS& pp_ = pp;
};

// A device inside a scene over a cleared target and depth buffer; stages 0-3 let go of their
// textures at the end.
class SceneTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (!dev_) return;
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev_->BeginScene();
  }
  void TearDown() override {
    if (dev_) {
      dev_->EndScene();
      for (DWORD s = 0; s < 4; ++s) dev_->SetTexture(s, nullptr);
    }
    DeviceTest::TearDown();
  }
};

// The vertex shader the tests use: position transformed by c3-c6, colour from c25.
inline const char* kTransformColourShader = R"(
void main() {
  oPos = vec4(dot(v0, c[3]), dot(v0, c[4]), dot(v0, c[5]), dot(v0, c[6]));
  oD0 = c[25];
})";

inline std::vector<DWORD> PositionDeclaration() {
  return {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
}

struct XyzVertex {
  float x, y, z;
};

inline DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

inline D3DMATRIX IdentityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

}  // namespace d3d8test
