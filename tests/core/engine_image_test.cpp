// The engine's pixel converters, colour conversion and work-texture grab, and its device checks:
// what ConfirmDevice refuses and what InitDeviceObjects makes of the offscreen size.
#include "QelLogger.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

// One 32-bit DIB pixel (B, G, R, x).
std::vector<BYTE> Pixels(std::initializer_list<DWORD> rgb) {
  std::vector<BYTE> out;
  for (DWORD c : rgb) out.insert(out.end(), {BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0xFF});
  return out;
}

TEST(EngineImage, DibPixelsConvertToSixteenBitFormats) {
  const std::vector<BYTE> dib = Pixels({0xFFFFFF, 0x000000, 0xFF8040, 0x123456});
  WORD r565[4], a1555[4];
  CQelRenderEngine::CopyDIB32_to_R5G6B5(reinterpret_cast<BYTE*>(r565), 8, dib.data(), 4, 1);
  CQelRenderEngine::CopyDIB32_to_A1R5G5B5(reinterpret_cast<BYTE*>(a1555), 8, dib.data(), 4, 1);
  EXPECT_EQ(r565[0], 0xFFFF);
  EXPECT_EQ(r565[1], 0x0000);
  EXPECT_EQ(r565[2], (0xFF >> 3) << 11 | (0x80 >> 2) << 5 | 0x40 >> 3);
  EXPECT_EQ(a1555[0], 0xFFFF);
  EXPECT_EQ(a1555[1], 0x8000);
  EXPECT_EQ(a1555[3], 0x8000 | (0x12 >> 3) << 10 | (0x34 >> 3) << 5 | 0x56 >> 3);
}

TEST(EngineImage, CopiesFollowTheirPitches) {
  // two rows of two pixels into rows 12 bytes apart; the gap is left alone
  const std::vector<BYTE> dib = Pixels({0x010203, 0x040506, 0x070809, 0x0A0B0C});
  std::vector<BYTE> dest(24, 0xEE);
  CQelRenderEngine::CopyDIB32_to_A8R8G8B8(dest.data(), 12, dib.data(), 2, 2);
  EXPECT_EQ(std::vector<BYTE>(dest.begin(), dest.begin() + 8), std::vector<BYTE>(dib.begin(), dib.begin() + 8));
  EXPECT_EQ(dest[8], 0xEE);
  EXPECT_EQ(std::vector<BYTE>(dest.begin() + 12, dest.begin() + 20), std::vector<BYTE>(dib.begin() + 8, dib.end()));
}

TEST(EngineImage, TextureRowsBecomeBottomUpDibRows) {
  // 3 x 2 A8R8G8B8 texels at a pitch of 16 bytes
  const DWORD texels[2][4] = {{0xFF102030, 0xFF405060, 0xFF708090, 0}, {0xFFA0B0C0, 0xFFD0E0F0, 0xFF0F1F2F, 0}};
  std::vector<BYTE> dib24(2 * 12, 0xEE);
  CQelRenderEngine::CopyA8R8G8B8_to_DIB16or24(reinterpret_cast<const BYTE*>(texels), 16, dib24.data(), 3, 2, 24);
  // rows of 12 bytes: 9 of pixels, 3 of padding; the first row is the texture's last
  EXPECT_EQ(dib24[0], 0xC0);
  EXPECT_EQ(dib24[1], 0xB0);
  EXPECT_EQ(dib24[2], 0xA0);
  EXPECT_EQ(dib24[12], 0x30);
  EXPECT_EQ(dib24[20], 0x70);

  std::vector<BYTE> dib16(2 * 8, 0xEE);
  CQelRenderEngine::CopyA8R8G8B8_to_DIB16or24(reinterpret_cast<const BYTE*>(texels), 16, dib16.data(), 3, 2, 16);
  WORD first;
  std::memcpy(&first, dib16.data() + 8, 2);  // row 1 of the DIB = texture row 0
  EXPECT_EQ(first, ((0x10 >> 3) << 10) | ((0x20 >> 3) << 5) | (0x30 >> 3));

  const WORD r565[2] = {0xFFFF, 0xF81F};  // white, magenta
  std::vector<BYTE> out(8);
  CQelRenderEngine::CopyR5G6B5_to_DIB16or24(reinterpret_cast<const BYTE*>(r565), 4, out.data(), 2, 1, 24);
  EXPECT_EQ(out, (std::vector<BYTE>{0xF8, 0xFC, 0xF8, 0xF8, 0x00, 0xF8, 0, 0}));
  CQelRenderEngine::CopyR5G6B5_to_DIB16or24(reinterpret_cast<const BYTE*>(r565), 4, out.data(), 2, 1, 16);
  WORD w[2];
  std::memcpy(w, out.data(), 4);
  EXPECT_EQ(w[0], 0x7FFF);  // the lowest green bit is dropped
  EXPECT_EQ(w[1], 0x7C1F);
}

TEST(EngineImage, HsvToRgbWithIntegerArithmetic) {
  struct Case {
    int h, s, v, r, g, b;
  };
  const Case cases[] = {
      {0, 255, 255, 255, 0, 0},   {120, 255, 255, 0, 255, 0}, {240, 255, 255, 0, 0, 255},
      {60, 0, 200, 200, 200, 200}, {60, 255, 255, 255, 255, 0}, {30, 255, 255, 255, 128, 0},
      {359, 255, 255, 255, 0, 5},  {400, 255, 255, 255, 0, 85},  // beyond 359 acts as sector 5
      {180, 128, 100, 49, 100, 100},
  };
  for (const Case& c : cases) {
    int r = -1, g = -1, b = -1;
    CQelRenderEngine::CONV_HsvToRgb(c.h, c.s, c.v, r, g, b);
    EXPECT_EQ(r, c.r) << c.h;
    EXPECT_EQ(g, c.g) << c.h;
    EXPECT_EQ(b, c.b) << c.h;
  }
}

TEST(EngineImage, GrabWithoutWorkTextureFailsAndLeavesTheHeader) {
  TempFolder folder;
  CQelRenderEngine engine(folder.path.c_str(), "MSG");
  engine.Initilization(nullptr);
  BITMAPINFOHEADER header{};
  header.biSize = 77;
  std::vector<BYTE> dib(64);
  EXPECT_EQ(engine.LockedTextureGrab(4, 4, 24, &header, dib.data()), E_FAIL);
  EXPECT_EQ(header.biSize, 77u);
}

TEST(EngineDevice, ConfirmDeviceRejectsWhatTheEngineCannotDraw) {
  TempFolder folder;
  CQelRenderEngine engine(folder.path.c_str(), "TRC");
  engine.Initilization(nullptr);
  D3DCAPS8 good{};
  good.MaxPointSize = 64.0f;
  good.SrcBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
  good.DestBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA;
  good.TextureCaps = D3DPTEXTURECAPS_ALPHA;
  EXPECT_EQ(engine.ConfirmDevice(&good, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), 0);

  D3DCAPS8 points = good;
  points.MaxPointSize = 1.0f;
  EXPECT_EQ(engine.ConfirmDevice(&points, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), E_FAIL);
  EXPECT_EQ(engine.ConfirmDevice(&points, D3DCREATE_MIXED_VERTEXPROCESSING, D3DFMT_X8R8G8B8), E_FAIL);
  EXPECT_EQ(engine.ConfirmDevice(&points, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), 0);
  D3DCAPS8 blend = good;
  blend.DestBlendCaps = D3DPBLENDCAPS_ONE;
  EXPECT_EQ(engine.ConfirmDevice(&blend, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), E_FAIL);
  D3DCAPS8 alpha = good;
  alpha.TextureCaps = 0;
  EXPECT_EQ(engine.ConfirmDevice(&alpha, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8), E_FAIL);
  const std::string log = folder.Log();
  EXPECT_NE(log.find("Reject. MaxPointSize <= 1"), std::string::npos);
  EXPECT_NE(log.find("Reject. BLENDCAPS"), std::string::npos);
  EXPECT_NE(log.find("OK. QelRenderEngine::ConfirmDevice"), std::string::npos);
}

TEST(EngineDevice, FontsComeFromTheMediaManagersCaches) {
  TempFolder folder;
  CQelRenderEngine engine(folder.path.c_str(), "MSG");
  engine.Initilization(nullptr);
  // no font library has given the caches a maker: D3DX fonts are null, texture fonts fail
  ID3DXFont* font = reinterpret_cast<ID3DXFont*>(1);
  EXPECT_EQ(engine.QueryFont(nullptr, "Arial", 16, 400, font), 0);
  EXPECT_EQ(font, nullptr);
  CDX8AdvancedFont* advanced = reinterpret_cast<CDX8AdvancedFont*>(1);
  EXPECT_EQ(engine.QueryAdvancedFont(nullptr, "Arial", 16, 256, 32, advanced), E_FAIL);
  EXPECT_EQ(advanced, nullptr);
}

class EngineInit : public EngineOnDevice {};

TEST_F(EngineInit, WorkTextureSizeFollowsTheOffscreenSize) {
  struct Case {
    DWORD offscreen;
    UINT width, height;
  };
  // each side at least the offscreen size, so the export and thumbnail copies fit
  for (const Case c : {Case{512, 720, 512}, Case{256, 720, 480}, Case{1024, 1024, 1024}}) {
    engine->SetOffscreenSize(c.offscreen);
    ASSERT_EQ(engine->InitDeviceObjects(device), 0) << c.offscreen;
    EXPECT_EQ(engine->GetCanLockWorkTextureDesc().Width, c.width);
    EXPECT_EQ(engine->GetCanLockWorkTextureDesc().Height, c.height);
    EXPECT_EQ(engine->GetCanLockWorkTextureDesc().Format, D3DFMT_A8R8G8B8);
    ASSERT_EQ(engine->DeleteDeviceObjects(device), 0);
    EXPECT_EQ(engine->GetCanLockWorkTexture(), nullptr);
  }
}

TEST_F(EngineInit, SixteenBitScreenIsRefusedAsAScreenMode) {
  // a 16-bit back buffer beside 32-bit render targets
  IDirect3DSurface8* narrow = nullptr;
  if (FAILED(device->CreateRenderTarget(kSize, kSize, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, FALSE, &narrow)))
    GTEST_SKIP() << "no 16-bit render targets";
  engine->SetScreenBackBuffer(0, narrow);
  EXPECT_EQ(engine->InitDeviceObjects(device), static_cast<HRESULT>(0x82000004));
  EXPECT_NE(folder.Log().find("can not accepted ScreenMode"), std::string::npos);
  engine->SetScreenBackBuffer(0, backBuffer);
  engine->DeleteDeviceObjects(device);
  narrow->Release();
}

TEST_F(EngineInit, GrabReadsTheWorkTextureIntoABottomUpDib) {
  Restore();
  // the grab is what the export copies into the work texture; fill it directly here
  D3DLOCKED_RECT locked{};
  IDirect3DTexture8* work = engine->GetCanLockWorkTexture();
  ASSERT_EQ(work->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF000000 | (y << 16) | x;
  work->UnlockRect(0);
  BITMAPINFOHEADER header{};
  std::vector<BYTE> dib(2 * 12, 0xEE);
  ASSERT_EQ(engine->LockedTextureGrab(3, 2, 24, &header, dib.data()), 0);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 3);
  EXPECT_EQ(header.biHeight, 2);
  EXPECT_EQ(header.biPlanes, 1);
  EXPECT_EQ(header.biBitCount, 24);
  EXPECT_EQ(header.biSizeImage, 24u);
  EXPECT_EQ(dib[0 + 2], 1);   // first DIB row: texture row 1
  EXPECT_EQ(dib[12 + 2], 0);  // second: row 0
  EXPECT_EQ(dib[12 + 3], 1);  // pixel 1 of row 0: blue 1
  // larger than the work texture: refused, not read past its rows
  EXPECT_EQ(engine->LockedTextureGrab(4096, 2, 24, &header, dib.data()), E_FAIL);
}

}  // namespace
}  // namespace enginetest
