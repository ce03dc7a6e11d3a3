// The texture manager: file textures in slots 0-22 and the live textures in 23 and 24, bump,
// cube and picture slots, the shared picture texture, the device steps, and slot numbers from
// outside.
#include <algorithm>
#include <filesystem>

#include "QelCaptureMovieManager.h"
#include "QelMediaManager.h"
#include "QelTextureManager.h"
#include "Qel_PlugInCommValue.h"
#include "d3dx/texture.h"
#include "media_fixture.h"

namespace {

using namespace enginetest;
using namespace mediatest;
namespace fs = std::filesystem;

// The colours carry no alpha byte; PicturePixels adds an opaque 0xFF000000, and the texel checks
// mask it off with 0xFFFFFF where alpha could differ.
constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// This fixture gives each test the engine's texture manager on a live device. Tests use the
// fixture's folder, Restore and Frame.
class MediaTextures : public EngineOnDevice {
 protected:
  void SetUp() override {
    EngineOnDevice::SetUp();
    // If the base set-up skipped or failed, there is no engine to ask, so the manager is not
    // fetched.
    if (IsSkipped() || HasFatalFailure()) return;
    textures = engine->GetTextureManager();
    ASSERT_NE(textures, nullptr);
  }
  void TearDown() override {
    // m_fMakeMipmap is static, so its value outlives a test. It is put back to true here because
    // the mipmap test turns it off.
    CQelTextureManager::m_fMakeMipmap = true;
    EngineOnDevice::TearDown();
  }

  // What the program's restore step does with the Texture folder: each file, sorted, into the
  // next slot from 0 (default pool), then the two live textures.
  std::vector<fs::path> RegisterTextureFolder() {
    // Directory order is unspecified. Sorting by path fixes the slot order, so a_red.bmp goes to
    // slot 0, b_green.tga to 1, and so on.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder.path / "Texture")) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    int slot = 0;
    for (const auto& file : files) {
      IDirect3DTexture8* texture = nullptr;
      // LoadFromFile must return 0 for each file. The failing file is streamed into the message.
      EXPECT_EQ(CQelTextureManager::LoadFromFile(device, file.c_str(), texture, D3DPOOL_DEFAULT), 0) << file;
      EXPECT_EQ(textures->RegisterTexture(slot++, D3DPOOL_DEFAULT, texture), 0);
    }
    // Slots 23 and 24 take the engine's comm values, not a texture. Query then resolves them per
    // pos at the time it is called.
    EXPECT_EQ(textures->RegisterTexture(23, engine->QueryPlugInCommunication("NOWTIMETEXTURE")), 0);
    EXPECT_EQ(textures->RegisterTexture(24, engine->QueryPlugInCommunication("FINALMIXEROUT")), 0);
    return files;
  }

  IDirect3DTexture8* Query(int slot, int pos = 0) {
    // The out pointer is seeded with a non-null value. A null result then proves that QueryTexture
    // wrote it.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(textures->QueryTexture(slot, texture, pos), 0);
    return texture;
  }

  // Makes a one-level A8R8G8B8 managed texture, 8 x 8 by default. The caller holds its creation
  // reference.
  IDirect3DTexture8* ManagedTexture(UINT size = 8) {
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    return texture;
  }

  // A width x height picture from the C allocator, as the program hands it over.
  static void* PicturePixels(UINT width, UINT height, DWORD colour) {
    // Each pixel is four bytes. Pictures refused by RegisterDIB are freed by the test, while
    // accepted ones are not freed here.
    auto* pixels = static_cast<DWORD*>(std::malloc(std::size_t(width) * height * 4));
    for (UINT i = 0; i < width * height; ++i) pixels[i] = 0xFF000000 | colour;
    return pixels;
  }

  // Null until SetUp fetches it from the engine.
  CQelTextureManager* textures = nullptr;
};

// Four files in three formats land in slots 0-3 in name order. Slots 4-22 stay empty, and 23 and
// 24 follow the engine.
TEST_F(MediaTextures, SlotsZeroToTwentyTwoHoldTheTextureFolderAndTheLastTwoTheLiveTextures) {
  const fs::path dir = folder.path / "Texture";
  WriteBmp(dir / "a_red.bmp", 16, 8, [](UINT, UINT) { return kRed; });
  WriteTga(dir / "b_green.tga", 32, 32, [](UINT, UINT) { return kGreen; });
  WriteDds(dir / "c_blue.dds", 8, 8, [](UINT, UINT) { return kBlue; });
  // the left half white: the loader keeps the picture's orientation
  WriteBmp(dir / "d_half.bmp", 8, 8, [](UINT x, UINT) { return x < 4 ? 0xFFFFFFu : 0u; });
  Restore();
  const std::vector<fs::path> files = RegisterTextureFolder();
  ASSERT_EQ(files.size(), 4u);

  // Width and height per slot, in sorted order: the 16 x 8 BMP, the 32 x 32 TGA, the 8 x 8 DDS and
  // the 8 x 8 half-white BMP.
  const UINT sizes[4][2] = {{16, 8}, {32, 32}, {8, 8}, {8, 8}};
  for (int slot = 0; slot < 4; ++slot) {
    IDirect3DTexture8* texture = Query(slot);
    ASSERT_NE(texture, nullptr) << slot;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT) << slot;
    EXPECT_EQ(desc.Width, sizes[slot][0]) << slot;
    EXPECT_EQ(desc.Height, sizes[slot][1]) << slot;
    // a file slot gives the same texture on both pos
    EXPECT_EQ(Query(slot, 1), texture);
  }
  // Only four files were registered, so every slot from 4 to 22 answers null.
  for (int slot = 4; slot < 23; ++slot) EXPECT_EQ(Query(slot), nullptr) << slot;

  // the pixels arrive as the files hold them (read back through managed copies)
  const DWORD want[4] = {kRed, kGreen, kBlue, 0xFFFFFF};
  for (int i = 0; i < 4; ++i) {
    IDirect3DTexture8* copy = nullptr;
    // The slots hold default-pool textures. Texels are checked on managed copies loaded from the
    // same files.
    ASSERT_EQ(CQelTextureManager::LoadFromFile(device, files[i].c_str(), copy, D3DPOOL_MANAGED), 0);
    EXPECT_TRUE(Near(Texel(copy, 1, 1), want[i])) << files[i];
    if (i == 3) {
      // For d_half.bmp, x = 1 lies in the white left half and x = 6 in the black right half, so a
      // mirrored load would swap them.
      EXPECT_TRUE(Near(Texel(copy, 6, 1), 0));
    }
    copy->Release();
  }

  // the live slots follow the engine's values, per pos
  CQel_PlugInCommValue* now = engine->QueryPlugInCommunication("NOWTIMETEXTURE");
  // No frame has run yet, so the now-time value has nothing and slot 23 gives null.
  EXPECT_EQ(Query(23, 0), nullptr);  // nothing sampled yet
  float time = 0.0f;
  // Three frames of 0.05 s each bring time to 0.15.
  for (int i = 0; i < 3; ++i) Frame(0, time += 0.05f, 0.05f);
  ASSERT_NE(now->GetData(0), 0);
  EXPECT_EQ(Query(23, 0), engine->CommDataToTexture(now->GetData(0)));
  EXPECT_EQ(Query(23, 1), engine->CommDataToTexture(now->GetData(1)));
  // Slot 23 pos 0 is the capture movie manager's current texture 0.
  EXPECT_EQ(Query(23, 0), engine->GetCaptureMovieManager()->GetCurrentTexture(0));
  // Slot 24 gives each pos its own offscreen texture, as the next check shows.
  EXPECT_EQ(Query(24, 0), engine->GetOffscreenTexture(0, 0));
  EXPECT_EQ(Query(24, 1), engine->GetOffscreenTexture(1, 0));
  EXPECT_NE(Query(24, 0), Query(24, 1));
}

// For every slot in kForeignSlots, each register call fails with E_FAIL and each query clears its
// out values.
TEST_F(MediaTextures, SlotsFromOutsideNameNothingAndAreNotStored) {
  Restore();
  IDirect3DTexture8* texture = ManagedTexture();
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  void* pixels = PicturePixels(4, 4, kRed);
  for (int slot : kForeignSlots) {
    EXPECT_EQ(textures->RegisterTexture(slot, D3DPOOL_MANAGED, texture), E_FAIL) << slot;
    EXPECT_EQ(textures->RegisterTexture(slot, engine->QueryPlugInCommunication("FINALMIXEROUT")), E_FAIL) << slot;
    EXPECT_EQ(textures->RegisterBump(slot, texture), E_FAIL) << slot;
    EXPECT_EQ(textures->RegisterCube(slot, cube), E_FAIL) << slot;
    EXPECT_EQ(textures->RegisterDIB(slot, 4, 4, pixels), E_FAIL) << slot;

    EXPECT_EQ(Query(slot, 0), nullptr) << slot;
    // Each out value is seeded with a live object, so null afterwards shows that the call wrote
    // it.
    IDirect3DTexture8* bump = texture;
    EXPECT_EQ(textures->QueryBump(slot, bump), 0);
    EXPECT_EQ(bump, nullptr) << slot;
    IDirect3DCubeTexture8* cubeOut = cube;
    EXPECT_EQ(textures->QueryCube(slot, cubeOut), 0);
    EXPECT_EQ(cubeOut, nullptr) << slot;
    IDirect3DTexture8* picture = texture;
    // Width and height are seeded with 7 and 9. For a foreign slot, RenderFromDIB leaves them as
    // they were.
    unsigned long w = 7, h = 9;
    EXPECT_EQ(textures->RenderFromDIB(slot, picture, w, h, false), 0);
    EXPECT_EQ(picture, nullptr) << slot;
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 9u);
  }
  // refused objects stay the caller's, untouched
  EXPECT_EQ(RefCount(texture), 1u);
  EXPECT_EQ(RefCount(cube), 1u);
  // RegisterDIB refused the pixels, so they are still the test's to free.
  std::free(pixels);
  texture->Release();
  cube->Release();
  // empty slots inside the range give null as well
  EXPECT_EQ(Query(0), nullptr);
  EXPECT_EQ(Query(23, 1), nullptr);
}

// Invalidation empties the default-pool file slot and live slot 24 but keeps the managed, bump,
// cube and picture slots. Deletion empties all of them.
TEST_F(MediaTextures, DeviceLossEmptiesDefaultAndLiveTextureSlotsOnlyAndDeletionEmptiesAll) {
  Restore();
  IDirect3DTexture8* fromFile = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &fromFile), D3D_OK);
  IDirect3DTexture8* managed = ManagedTexture();
  IDirect3DTexture8* bump = ManagedTexture();
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  // Registering takes over the creation reference. The extra AddRef leaves the test one reference,
  // so RefCount shows what the manager let go.
  for (IUnknown* object : std::initializer_list<IUnknown*>{fromFile, managed, bump, cube}) object->AddRef();

  textures->RegisterTexture(0, D3DPOOL_DEFAULT, fromFile);
  textures->RegisterTexture(1, D3DPOOL_MANAGED, managed);
  textures->RegisterTexture(24, engine->QueryPlugInCommunication("FINALMIXEROUT"));
  textures->RegisterBump(3, bump);
  textures->RegisterCube(4, cube);
  // The picture's pixels pass to the manager and are not freed here.
  textures->RegisterDIB(5, 4, 4, PicturePixels(4, 4, kGreen));
  ASSERT_NE(Query(24), nullptr);

  CQelMediaManager* media = engine->GetMediaManager();
  ASSERT_EQ(media->InvalidateDeviceObjects(device), 0);
  EXPECT_EQ(Query(0), nullptr);
  EXPECT_EQ(Query(24), nullptr);
  EXPECT_EQ(RefCount(fromFile), 1u);  // released by the manager: only ours is left
  // The managed texture stays in its slot through invalidation.
  EXPECT_EQ(Query(1), managed);
  IDirect3DTexture8* bumpOut = nullptr;
  textures->QueryBump(3, bumpOut);
  EXPECT_EQ(bumpOut, bump);
  IDirect3DCubeTexture8* cubeOut = nullptr;
  textures->QueryCube(4, cubeOut);
  EXPECT_EQ(cubeOut, cube);
  IDirect3DTexture8* picture = nullptr;
  unsigned long w = 0, h = 0;
  textures->RenderFromDIB(5, picture, w, h, false);
  // The picture still renders after invalidation.
  EXPECT_NE(picture, nullptr);

  ASSERT_EQ(media->DeleteDeviceObjects(device), 0);
  EXPECT_EQ(Query(1), nullptr);
  textures->QueryBump(3, bumpOut);
  textures->QueryCube(4, cubeOut);
  EXPECT_EQ(bumpOut, nullptr);
  EXPECT_EQ(cubeOut, nullptr);
  textures->RenderFromDIB(5, picture, w, h, false);
  EXPECT_EQ(picture, nullptr);  // pictures went, and the picture texture with them
  EXPECT_EQ(textures->GetPictureTexture(), nullptr);
  // Each Release returning 0 shows that the manager kept no reference after deletion.
  for (IUnknown* object : std::initializer_list<IUnknown*>{fromFile, managed, bump, cube})
    EXPECT_EQ(object->Release(), 0u);
  // the engine's own steps run again over the emptied manager
  ASSERT_EQ(engine->InitDeviceObjects(device), 0);
  // InitDeviceObjects makes the shared picture texture again.
  EXPECT_NE(textures->GetPictureTexture(), nullptr);
}

TEST_F(MediaTextures, ASlotRegisteredAgainLetsItsOldTextureGo) {
  Restore();
  IDirect3DTexture8* first = ManagedTexture();
  IDirect3DTexture8* second = ManagedTexture();
  // first starts at one reference and the AddRef makes two. Registering over slot 2 must drop the
  // manager's reference, leaving the test's as the last.
  first->AddRef();
  textures->RegisterTexture(2, D3DPOOL_MANAGED, first);
  textures->RegisterTexture(2, D3DPOOL_MANAGED, second);
  EXPECT_EQ(Query(2), second);
  EXPECT_EQ(first->Release(), 0u);
}

TEST_F(MediaTextures, APictureFillsTheTopLeftOfTheSharedTextureAndNothingElse) {
  Restore();
  // a 100 x 50 picture: red, with a blue top-left pixel to show the rows' order
  auto* pixels = static_cast<DWORD*>(PicturePixels(100, 50, kRed));
  // pixels[0] is the first pixel in memory. It must appear at texel (0,0), which shows the rows'
  // order.
  pixels[0] = 0xFF000000 | kBlue;
  ASSERT_EQ(textures->RegisterDIB(7, 100, 50, pixels), 0);
  // The larger green picture is rendered first, so the later smaller one must clear all of its 200
  // x 120 area.
  textures->RegisterDIB(8, 200, 120, PicturePixels(200, 120, kGreen));

  IDirect3DTexture8* texture = nullptr;
  unsigned long width = 0, height = 0;
  ASSERT_EQ(textures->RenderFromDIB(8, texture, width, height, true), 0);
  ASSERT_EQ(textures->RenderFromDIB(7, texture, width, height, true), 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture, textures->GetPictureTexture());
  // Width and height report the picture's size, 100 x 50, not the texture's 256 x 256.
  EXPECT_EQ(width, 100u);
  EXPECT_EQ(height, 50u);
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Height, 256u);

  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  int wrongInside = 0, wrongOutside = 0;
  for (UINT y = 0; y < 256; ++y)
    for (UINT x = 0; x < 256; ++x) {
      // Pitch is in bytes, so the row start is found in bytes and then indexed as DWORDs.
      const DWORD texel = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
      // Inside the picture, alpha is masked off. Outside it, the whole texel, alpha included, must
      // be zero.
      if (x < 100 && y < 50)
        wrongInside += (texel & 0xFFFFFF) != ((x == 0 && y == 0) ? kBlue : kRed);
      else
        wrongOutside += texel != 0;  // the earlier green picture is gone too
    }
  texture->UnlockRect(0);
  EXPECT_EQ(wrongInside, 0);
  EXPECT_EQ(wrongOutside, 0);
}

TEST_F(MediaTextures, APictureLargerThanTheSharedTextureIsCutAtItsEdges) {
  Restore();
  auto* pixels = static_cast<DWORD*>(PicturePixels(300, 260, kGreen));
  // Column 255 is the last one in a 256-wide texture. Columns 256-299 and rows 256-259 are cut.
  for (UINT y = 0; y < 260; ++y) pixels[y * 300 + 255] = 0xFF000000 | kBlue;  // the last column that fits
  ASSERT_EQ(textures->RegisterDIB(0, 300, 260, pixels), 0);
  IDirect3DTexture8* texture = nullptr;
  unsigned long width = 0, height = 0;
  ASSERT_EQ(textures->RenderFromDIB(0, texture, width, height, false), 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Texel(texture, 255, 0), kBlue);
  // Texel (254,255) being green shows that row 255, the last one that fits, was copied.
  EXPECT_EQ(Texel(texture, 254, 255), kGreen);
  EXPECT_EQ(Texel(texture, 255, 255), kBlue);
}

TEST_F(MediaTextures, TheMipmapSwitchDecidesTheLevelsOfLoadedTextures) {
  WriteBmp(folder.path / "Texture" / "m.bmp", 64, 64, [](UINT, UINT) { return kGreen; });
  Restore();
  const std::string path = (folder.path / "Texture" / "m.bmp").string();
  for (bool mip : {true, false}) {
    CQelTextureManager::m_fMakeMipmap = mip;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(CQelTextureManager::LoadFromFile(device, path.c_str(), texture, D3DPOOL_MANAGED), 0);
    // A full chain for 64 x 64 has 7 levels: 64, 32, 16, 8, 4, 2 and 1. With the switch off there
    // is one level.
    EXPECT_EQ(texture->GetLevelCount(), mip ? 7u : 1u);
    texture->Release();
  }
}

TEST_F(MediaTextures, LoadersReturnTheirFailuresAndNoTexture) {
  Restore();
  // Five bytes that begin like a BMP header but are too short to load.
  WriteFile(folder.path / "Texture" / "broken.bmp", Bytes{'B', 'M', 1, 2, 3});
  for (const char* name : {"missing.bmp", "broken.bmp"}) {
    const std::string path = (folder.path / "Texture" / name).string();
    // The seed is non-null, so a null result proves the loader cleared it. A negative HRESULT
    // means failure.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_LT(CQelTextureManager::LoadFromFile(device, path.c_str(), texture, D3DPOOL_DEFAULT), 0) << name;
    EXPECT_EQ(texture, nullptr) << name;
    IDirect3DCubeTexture8* cube = reinterpret_cast<IDirect3DCubeTexture8*>(1);
    EXPECT_LT(CQelTextureManager::CubeMapLoadFromFile(device, path.c_str(), cube), 0) << name;
    EXPECT_EQ(cube, nullptr) << name;
  }
  // a library that is not loaded has no bitmaps to give, and the program's are not taken
  IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
  EXPECT_EQ(CQelTextureManager::LoadFromBMPResource(device, "NotLoaded_Mixer.dll", 101, texture, D3DPOOL_MANAGED),
            E_FAIL);
  EXPECT_EQ(texture, nullptr);
}

}  // namespace
