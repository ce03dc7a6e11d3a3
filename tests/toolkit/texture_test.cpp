// Texture owners on the real headless device: a render target drawn into and read back, the
// normalisation cube map, normal maps from heights, resources, column copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DX8CubeTexture.h"
#include "DX8HILOTexture.h"
#include "DX8NormalMapTexture.h"
#include "DX8RenderTargetTexture.h"
#include "DX8RenderTexture.h"
#include "DX8Texture.h"
#include "d3dx/texture.h"
#include "toolkit2_device.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

using toolkit2::NearColour;

class TextureOwners : public toolkit2::HeadlessDevice {
 protected:
  // Creates a one-level managed A8R8G8B8 texture of w by h and stores texel(x, y) in every texel;
  // the caller owns the returned texture and must Release it.
  IDirect3DTexture8* Filled(UINT w, UINT h, DWORD (*texel)(UINT x, UINT y)) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(D3DXCreateTexture(device, w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT rect{};
    EXPECT_EQ(t->LockRect(0, &rect, nullptr, 0), D3D_OK);
    // Each row starts at y * Pitch, not y * w * 4, because the locked pitch may be wider than the
    // row's texels.
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch)[x] = texel(x, y);
    t->UnlockRect(0);
    return t;
  }
};

TEST_F(TextureOwners, RenderTargetTextureTakesTheDrawingAndGivesItBack) {
  CDX8RenderTargetTexture target;
  EXPECT_EQ(target.m_Viewport.Width, 128u);
  // The size is set before RestoreDeviceObjects; until then the viewport keeps its width of 128.
  target.SetSize(32, 16);
  ASSERT_EQ(target.RestoreDeviceObjects(device, 1), S_OK);
  EXPECT_EQ(target.GetWidth(), 32u);
  EXPECT_EQ(target.GetHeight(), 16u);
  EXPECT_EQ(target.GetFormat(), D3DFMT_X8R8G8B8);
  // After the restore the viewport follows the new size, 32 by 16.
  EXPECT_EQ(target.m_Viewport.Height, 16u);

  // Between BeginScene and EndScene every draw lands in the target: a blue clear, then the left 16
  // of its 32 columns filled green.
  ASSERT_EQ(target.BeginScene(device, false), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  toolkit2::FillRect(device, 0, 0, 16, 16, 0xFF00FF00);  // left half green
  ASSERT_EQ(target.EndScene(device), D3D_OK);

  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(target.GetTexture()->GetSurfaceLevel(0, &level), D3D_OK);
  const std::vector<DWORD> pixels = Read(level);
  level->Release();
  ASSERT_EQ(pixels.size(), 32u * 16u);
  // Index 8 * 32 + 4 = 260 is row 8, column 4, in the green half; column 28 on the next line lies
  // in the blue half.
  EXPECT_TRUE(NearColour(pixels[8 * 32 + 4], 0x00FF00));
  EXPECT_TRUE(NearColour(pixels[8 * 32 + 28], 0x0000FF));
  EXPECT_TRUE(NearColour(pixels[0], 0x00FF00));  // row 0 at the top

  // Drawing went back to the back buffer, with its whole viewport.
  D3DVIEWPORT8 full{0, 0, kSize, kSize, 0, 1};
  // The viewport is widened by hand, so only the red clear shows that drawing reaches the back
  // buffer: its last pixel, bottom right, must be red.
  device->SetViewport(&full);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(NearColour(ReadBackBuffer().back(), 0xFF0000));

  // Keeping the (larger) depth surface works too; a reset loses the default-pool target.
  ASSERT_EQ(target.BeginScene(device, true), D3D_OK);
  ASSERT_EQ(target.EndScene(device), D3D_OK);
  // Invalidating drops the default-pool texture, and without a texture BeginScene returns E_FAIL.
  EXPECT_EQ(target.InvalidateDeviceObjects(), S_OK);
  EXPECT_EQ(target.GetTexture(), nullptr);
  EXPECT_EQ(target.BeginScene(device, false), E_FAIL);
}

TEST_F(TextureOwners, RenderTargetRejectsSixteenBitsOnA32BitDesktop) {
  CDX8RenderTargetTexture target;
  // The desktop depth is static, shared by every instance, and is 32 when this test starts.
  EXPECT_EQ(CDX8RenderTargetTexture::s_nDesktopBits, 32);
  // A lockable target whose texture arrives in R5G6B5: only a 16-bit desktop takes it.
  target.SetNeedLock(true);
  // An R5G6B5 texture is put straight into the member, so the restore judges that texture: E_FAIL
  // with a 32-bit desktop, S_OK and R5G6B5 with a 16-bit one.
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &target.m_pTexture), D3D_OK);
  EXPECT_EQ(target.RestoreDeviceObjects(device, 1), E_FAIL);
  CDX8RenderTargetTexture::s_nDesktopBits = 16;
  EXPECT_EQ(target.RestoreDeviceObjects(device, 1), S_OK);
  EXPECT_EQ(target.GetFormat(), D3DFMT_R5G6B5);
  // The static is put back to 32 so that later tests see the starting value.
  CDX8RenderTargetTexture::s_nDesktopBits = 32;
  EXPECT_EQ(target.DeleteDeviceObjects(), S_OK);
  EXPECT_EQ(target.GetTexture(), nullptr);
}

TEST_F(TextureOwners, NormalisationCubeMapPointsEachTexelAtItsDirection) {
  CDX8CubeTexture cube;
  // Five texels per edge with a single level.
  ASSERT_EQ(cube.CreateNormalizationCubeMap(device, 5, 1), S_OK);
  EXPECT_EQ(cube.GetWidth(), 5u);
  EXPECT_EQ(cube.GetFormat(), D3DFMT_X8R8G8B8);
  for (DWORD face = 0; face < 6; ++face) {
    D3DLOCKED_RECT rect{};
    ASSERT_EQ(cube.GetCubeTexture()->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &rect, nullptr, D3DLOCK_READONLY),
              D3D_OK);
    for (UINT j = 0; j < 5; ++j)
      for (UINT k = 0; k < 5; ++k) {
        const DWORD t = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(rect.pBits) + j * rect.Pitch)[k];
        // Each channel byte maps to [-1, 1] as byte / 127 - 1; for example 0xFE gives 254 / 127 -
        // 1 = 1 and 0x7F gives 0.
        const float x = ((t >> 16) & 0xFF) / 127.0f - 1, y = ((t >> 8) & 0xFF) / 127.0f - 1, z = (t & 0xFF) / 127.0f - 1;
        // A tolerance of 0.03 leaves room for rounding every component to 8 bits.
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 0.03f) << face << " " << j << " " << k;
        // Face 0 is +X, so its centre texel (2, 2) points along (1, 0, 0), which encodes as FE 7F
        // 7F.
        if (face == 0 && j == 2 && k == 2) {
          EXPECT_EQ(t & 0xFFFFFF, 0xFE7F7Fu);
        }
      }
    cube.GetCubeTexture()->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
  }
  // Each face's view looks along its axis.
  for (DWORD face = 0; face < 6; ++face) {
    // The axes follow the face order +X, -X, +Y, -Y, +Z, -Z; each face's view must carry its own
    // axis onto +z.
    const D3DXMATRIX v = CDX8CubeTexture::GetCubeMapViewMatrix(face);
    const D3DXVECTOR3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    D3DXVECTOR3 seen;
    D3DXVec3TransformNormal(&seen, &axes[face], &v);
    EXPECT_NEAR(seen.z, 1.0f, 1e-5f) << face;
  }
  // The same object is created again at a width of 8, and a level count of 0 yields more than one
  // level.
  ASSERT_EQ(cube.CreateNormalizationCubeMap(device, 8, 0), S_OK);  // with a filtered mip chain
  EXPECT_GT(cube.GetCubeTexture()->GetLevelCount(), 1u);
}

TEST_F(TextureOwners, NormalMapsFromHeights) {
  // A uniform height of 0x80 has no slope anywhere.
  IDirect3DTexture8* flat = Filled(8, 8, [](UINT, UINT) -> DWORD { return 0xFF808080; });
  IDirect3DTexture8* normal = nullptr;
  ASSERT_EQ(CDX8NormalMapTexture::ConvertHeightMap(device, flat, D3DFMT_Q8W8V8U8, &normal), S_OK);
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(normal->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; ++x) {
      const BYTE* t = static_cast<const BYTE*>(rect.pBits) + y * rect.Pitch + 4 * x;
      // Bytes 0 and 1 hold the sideways parts of the normal and byte 2 the upward part; 127 is the
      // largest positive signed byte.
      EXPECT_EQ(t[0], 0);
      EXPECT_EQ(t[1], 0);
      EXPECT_EQ(t[2], 127);
    }
  normal->UnlockRect(0);
  normal->Release();
  flat->Release();

  // Rising to the right: x of the normal leans left, the border copies its neighbours.
  IDirect3DTexture8* ramp = Filled(6, 4, [](UINT x, UINT) -> DWORD { return 0xFF000000 | (x * 40); });
  // The blue channel rises by 40 per column (0, 40, 80 ... 200) and is the same in every row.
  ASSERT_EQ(CDX8NormalMapTexture::ConvertHeightMap(device, ramp, D3DFMT_Q8W8V8U8, &normal), S_OK);
  ASSERT_EQ(normal->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The bytes are read as signed, so a normal leaning towards -x shows as a negative byte 0.
  const auto at = [&](UINT x, UINT y) { return static_cast<const signed char*>(rect.pBits) + y * rect.Pitch + 4 * x; };
  EXPECT_LT(at(2, 2)[0], 0);
  EXPECT_EQ(at(2, 2)[1], 0);
  // The border texels copy their diagonal inner neighbours: (0, 0) takes (1, 1) and (5, 3) takes
  // (4, 2).
  EXPECT_EQ(at(0, 0)[0], at(1, 1)[0]);
  EXPECT_EQ(at(5, 3)[0], at(4, 2)[0]);
  normal->UnlockRect(0);
  normal->Release();
  // Too small to have an inside: flat, and nothing read outside it.
  IDirect3DTexture8* tiny = Filled(1, 2, [](UINT, UINT y) -> DWORD { return y * 255; });
  // A 1 by 2 map has no interior texel, so the result is flat.
  ASSERT_EQ(CDX8NormalMapTexture::ConvertHeightMap(device, tiny, D3DFMT_Q8W8V8U8, &normal), S_OK);
  ASSERT_EQ(normal->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const BYTE*>(rect.pBits)[2], 127);
  normal->UnlockRect(0);
  normal->Release();
  tiny->Release();

  // From a height-map file: this device has no "NVHS", so the result is Q8W8V8U8.
  const std::string path = testing::TempDir() + "toolkit2_heights.bmp";
  // The ramp is written as a BMP first, and only then released.
  ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_BMP, ramp, nullptr), D3D_OK);
  ramp->Release();
  CDX8NormalMapTexture map;
  ASSERT_EQ(map.CreateTextures(device, path.c_str()), S_OK);
  EXPECT_EQ(map.GetFormat(), D3DFMT_Q8W8V8U8);
  EXPECT_EQ(map.GetWidth(), 6u);
  // A missing file fails and leaves the object without a texture.
  EXPECT_NE(map.CreateTextures(device, (path + ".missing").c_str()), S_OK);
  EXPECT_EQ(map.GetTexture(), nullptr);
  std::remove(path.c_str());

  CDX8HILOTexture hilo;
  // A HILO texture cannot be made on this device, and the failure leaves the texture null.
  EXPECT_TRUE(FAILED(hilo.CreateTexture(device, 16, 16, 1)));
  EXPECT_EQ(hilo.GetTexture(), nullptr);
}

TEST_F(TextureOwners, PlainTexturesFromResourcesAndColumnCopies) {
  CDX8Texture texture;
  // Id 4711 is never registered, so the load fails.
  EXPECT_EQ(texture.CreateFromResource(device, 4711, D3DPOOL_MANAGED, D3DFMT_UNKNOWN, 1), E_FAIL);

  // A small BMP registered as raw data of the program.
  IDirect3DTexture8* source = Filled(4, 3, [](UINT x, UINT y) -> DWORD { return 0xFF000000 | (y << 8) | x; });
  // The BMP is read back into memory in 4 KB chunks, and the file is removed once its bytes are
  // held.
  const std::string path = testing::TempDir() + "toolkit2_resource.bmp";
  ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_BMP, source, nullptr), D3D_OK);
  std::vector<char> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  std::string program = win::GetModuleFileNameString(nullptr);
  // Only the file name after the last '/' is kept; with no '/', npos + 1 wraps to 0 and the whole
  // string stays.
  program = program.substr(program.find_last_of('/') + 1);
  win::RegisterResource(program.c_str(), "RT_RCDATA", "4712", bytes.data(), bytes.size());
  // Id 4713 is registered with zero bytes, and loading it fails with E_FAIL.
  win::RegisterResource(program.c_str(), "RT_RCDATA", "4713", bytes.data(), 0);
  EXPECT_EQ(texture.CreateFromResource(device, 4713, D3DPOOL_MANAGED, D3DFMT_UNKNOWN, 1), E_FAIL);
  ASSERT_EQ(texture.CreateFromResource(device, 4712, D3DPOOL_MANAGED, D3DFMT_A8R8G8B8, 1), S_OK);
  // The resources are unregistered once the texture has been loaded from them.
  win::UnregisterModuleResources(program.c_str());
  EXPECT_EQ(texture.GetWidth(), 4u);
  EXPECT_EQ(texture.GetHeight(), 3u);
  EXPECT_EQ(texture.GetFormat(), D3DFMT_A8R8G8B8);

  // Column 2 of the three rows into the first row of a wider texture; asking for more rows
  // than the source has copies only what it has.
  CDX8Texture line;
  ASSERT_EQ(line.CreateTexture(device, 8, 1, 1, D3DFMT_A8R8G8B8), S_OK);
  ASSERT_EQ(line.Lock(0), D3D_OK);
  // 32 bytes are the 8 texels of 4 bytes each, all marked 0xEE so that unwritten texels stand out.
  std::memset(line.GetLockPtr(), 0xEE, 32);
  line.Unlock();
  // Asking for 10 rows copies only the source's 3: texel r becomes (r << 8) | 2, row r of column
  // 2, and texel 3 keeps 0xEE.
  ASSERT_EQ(line.CopyVirticalLine(device, &texture, 2, 10), S_OK);
  ASSERT_EQ(line.Lock(D3DLOCK_READONLY), D3D_OK);
  const DWORD* row = reinterpret_cast<const DWORD*>(line.GetLockPtr());
  for (DWORD r = 0; r < 3; ++r) EXPECT_EQ(row[r] & 0xFFFFFF, (r << 8) | 2u);
  EXPECT_EQ(row[3], 0xEEEEEEEEu);
  line.Unlock();
  EXPECT_EQ(line.CopyVirticalLine(device, nullptr, 0, 1), E_FAIL);

  // A copied rectangle lands where asked.
  CDX8Texture copy;
  ASSERT_EQ(copy.CreateTexture(device, 4, 3, 1, D3DFMT_A8R8G8B8), S_OK);
  // The 2 by 2 source block with its top-left corner at (1, 1) goes to the destination's origin.
  const RECT r{1, 1, 3, 3};
  const POINT p{0, 0};
  ASSERT_EQ(copy.CopyTexture(device, source, &r, &p), D3D_OK);
  ASSERT_EQ(copy.Lock(D3DLOCK_READONLY), D3D_OK);
  // Destination (0, 0) holds source (1, 1), whose green and blue bytes read 0x0101.
  EXPECT_EQ(reinterpret_cast<const DWORD*>(copy.GetLockPtr())[0] & 0xFFFF, 0x0101u);
  // GetLockPtrAddPitch steps down one row, so element 1 there is destination (1, 1), taken from
  // source (2, 2): 0x0202.
  EXPECT_EQ(reinterpret_cast<const DWORD*>(copy.GetLockPtrAddPitch(copy.GetLockPtr()))[1] & 0xFFFF, 0x0202u);
  copy.Unlock();
  source->Release();
}

// A scene whose sky is one colour per face drawn, and which counts its hooks.
class FaceColours : public CDX8RenderTexture {
 public:

  // The sky must get a view with no x translation; each call fills the next colour, so the faces
  // drawn in order 0 to 5 get colours 0 to 5.
  HRESULT RenderSkyBox(IDirect3DDevice8* device, const D3DXMATRIX& view, const D3DXMATRIX&) override {
    EXPECT_EQ(view._41, 0.0f);
    toolkit2::FillRect(device, 0, 0, 16, 16, kColours[sky++ % 6]);
    return 0;
  }
  // The flag adds 100 instead of 1, so one total counts both kinds of call.
  HRESULT RenderAirplane(IDirect3DDevice8*, const D3DXMATRIX&, const D3DXMATRIX&, BOOL flag) override {
    planes += flag ? 100 : 1;
    return 0;
  }
  HRESULT RenderTeapot(IDirect3DDevice8*, const D3DXMATRIX&, const D3DXMATRIX&, const D3DXMATRIX&) override {
    ++teapots;
    return 0;
  }
  static constexpr DWORD kColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  int sky = 0, planes = 0, teapots = 0;
};

TEST_F(TextureOwners, EnvironmentCubeMapGetsOneSceneRenderPerFace) {
  FaceColours scene;
  scene.m_nSize = 16;
  // Size and mode are set on the members directly, before the restore builds the cube map.
  scene.m_nMode = 2;
  ASSERT_EQ(scene.RestoreDeviceObjects(device, D3DFMT_X8R8G8B8), S_OK);
  ASSERT_NE(scene.m_pCubeMap, nullptr);
  D3DXMATRIX view;
  // The view is translated by (5, 6, 7), and the check in RenderSkyBox expects that translation
  // gone.
  D3DXMatrixTranslation(&view, 5, 6, 7);
  ASSERT_EQ(scene.RenderSceneIntoEnvMap(device, view), S_OK);
  EXPECT_EQ(scene.sky, 6);
  EXPECT_EQ(scene.planes, 6);  // every face without the flag
  EXPECT_EQ(scene.teapots, 0);
  for (DWORD face = 0; face < 6; ++face) {
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(scene.m_pCubeMap->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface), D3D_OK);
    // The centre texel (8, 8) of each face must show that face's colour.
    EXPECT_TRUE(NearColour(Read(surface)[8 * 16 + 8], FaceColours::kColours[face] & 0xFFFFFF)) << face;
    surface->Release();
  }
  // With the flag the teapot is drawn too; the depth test is back to less-or-equal afterwards.
  scene.RenderScene(device, view, view, TRUE);
  EXPECT_EQ(scene.teapots, 1);
  // The 6 unflagged calls of the environment render plus 100 for this flagged one give 106.
  EXPECT_EQ(scene.planes, 106);
  DWORD zfunc = 0;
  device->GetRenderState(D3DRS_ZFUNC, &zfunc);
  EXPECT_EQ(zfunc, static_cast<DWORD>(D3DCMP_LESSEQUAL));
  EXPECT_EQ(scene.InvalidateDeviceObjects(device), S_OK);
  // After invalidation the cube map is gone, and rendering into it fails with E_FAIL.
  EXPECT_EQ(scene.RenderSceneIntoEnvMap(device, view), E_FAIL);
}

}  // namespace
