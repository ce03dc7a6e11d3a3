// D3DX texture functions through a real device (software GL under CI).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "D3D8Fixture.h"
#include "d3dx/image_core.h"
#include "d3dx/texture.h"
#include "d3dx/texture_access.h"
#include "image_fixtures.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

using d3dx::Image;
using fixtures::Bytes;

class TextureDevice : public d3d8test::DeviceTest {
 protected:
  // Returns after the base setup when it made no device, leaving device_ null and caps_ zeroed.
  // Otherwise the capabilities are read once, for Rounded and the cube-map checks.
  void SetUp() override {
    DeviceTest::SetUp();
    if (!dev_) return;
    device_ = dev_;
    device_->GetDeviceCaps(&caps_);
  }

  // A failed read is recorded as a test failure, and an empty Image comes back.
  Image Level(IDirect3DTexture8* t, UINT level) {
    Image img;
    EXPECT_EQ(d3dx::ReadTextureLevel(t, level, img), D3D_OK);
    return img;
  }

  // Loads from memory with sizes taken from the file, the managed pool, no image filter, the
  // default mip filter and the given colour key. The result is checked here, and callers still
  // assert that the texture is non-null.
  IDirect3DTexture8* Load(const Bytes& file, UINT mips = 1, D3DCOLOR key = 0, D3DFORMAT format = D3DFMT_UNKNOWN,
                          D3DXIMAGE_INFO* info = nullptr) {
    IDirect3DTexture8* t = nullptr;
    const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                           D3DX_DEFAULT, mips, 0, format, D3DPOOL_MANAGED,
                                                           D3DX_FILTER_NONE, D3DX_DEFAULT, key, info, nullptr, &t);
    EXPECT_EQ(hr, D3D_OK);
    return t;
  }

  // Only a device that needs power-of-two sizes changes anything: 3 becomes 4, 240 becomes 256 and
  // 320 becomes 512. On any other device v comes back as it is.
  UINT Rounded(UINT v) const {
    if (!(caps_.TextureCaps & D3DPTEXTURECAPS_POW2)) return v;
    UINT p = 1;
    while (p < v) p <<= 1;
    return p;
  }

  IDirect3DDevice8* device_ = nullptr;  // the fixture's device
  D3DCAPS8 caps_{};
};

TEST_F(TextureDevice, CreateTextureAppliesDefaultsAndRounding) {
  IDirect3DTexture8* t = nullptr;
  // D3DX_DEFAULT sizes give 256 by 256, D3DFMT_UNKNOWN gives A8R8G8B8, and 0 levels asks for the
  // full chain; 256 down to 1 is nine levels.
  ASSERT_EQ(D3DXCreateTexture(device_, D3DX_DEFAULT, D3DX_DEFAULT, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 256u);
  EXPECT_EQ(d.Height, 256u);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(t->GetLevelCount(), 9u);
  t->Release();

  ASSERT_EQ(D3DXCreateTexture(device_, 320, 240, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, Rounded(320));
  EXPECT_EQ(d.Height, Rounded(240));
  EXPECT_EQ(t->GetLevelCount(), 1u);
  t->Release();

  // A width far past the device limit, a height of 3, more levels than can exist and a 24-bit
  // format: each one is adjusted in place.
  UINT w = 100000, h = 3, levels = 50;
  D3DFORMAT f = D3DFMT_R8G8B8;
  ASSERT_EQ(D3DXCheckTextureRequirements(device_, &w, &h, &levels, 0, &f, D3DPOOL_MANAGED), D3D_OK);
  EXPECT_LE(w, caps_.MaxTextureWidth);
  // The level count is cut to the full chain of the adjusted size rather than kept at 50.
  EXPECT_EQ(levels, d3dx::FullMipCount(w, h));
  // The chosen format must be one the adapter can texture from under an X8R8G8B8 display mode, so
  // R8G8B8 may be swapped for another.
  EXPECT_TRUE(SUCCEEDED(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, f)));

  // Without a device the call is refused as invalid.
  EXPECT_EQ(D3DXCreateTexture(nullptr, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
}

TEST_F(TextureDevice, EveryFileFormatLoadsItsTexels) {
  const auto& pic = fixtures::Picture();
  // A copy of the 3 by 2 picture in which texel 1 is half transparent and texel 3 fully
  // transparent, for the formats that carry alpha.
  std::vector<std::uint32_t> alphaPic = pic;
  alphaPic[1] = 0x8000FF00u;
  alphaPic[3] = 0x00FFFFFFu;
  // 16-bit samples of mid-range colours: each byte repeated, so the texel is the byte.
  const std::vector<std::uint32_t> mids = {0xFF804020u, 0x802060A0u, 0xFFC0E010u,
                                           0x00102030u, 0xFF7F7F7Fu, 0xFFF0F0F0u};
  auto png16 = [&](bool alpha) {
    fixtures::PngSpec s;
    s.colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    s.depth = 16;
    s.width = 3;
    s.height = 2;
    for (std::uint32_t c : mids) {
      // Each 8-bit channel times 257 repeats the byte in both halves, so 0x80 becomes 0x8080, and
      // narrowing to 8 bits by rounding or by taking the high byte gives the same value. Samples
      // go red, green and blue, then alpha when present.
      for (int shift : {16, 8, 0}) s.samples.push_back(std::uint16_t(((c >> shift) & 0xFF) * 257));
      if (alpha) s.samples.push_back(std::uint16_t((c >> 24) * 257));
    }
    return fixtures::MakePngOf(s);
  };
  std::vector<std::uint32_t> opaqueMids = mids;
  // An RGB PNG carries no alpha, so its texels are expected to be opaque.
  for (std::uint32_t& c : opaqueMids) c |= 0xFF000000u;
  fixtures::PngSpec palette;
  palette.colorType = PNG_COLOR_TYPE_PALETTE;
  palette.width = 3;
  palette.height = 2;
  palette.samples = {0, 1, 2, 3, 4, 5};
  // The palette holds the picture's colours in order and sample i picks entry i, so the decoded
  // texels equal the picture.
  for (std::uint32_t c : pic) palette.palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
  // A DDS with no four-character code, followed by alphaPic's texels as 32-bit words.
  Bytes dds = fixtures::MakeDdsHeader(3, 2, 1, nullptr);
  for (std::uint32_t c : alphaPic) fixtures::Put32(dds, dds.size(), c);
  const std::uint32_t alphaMasks[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  // 108 and 124 are the BITMAPV4HEADER and BITMAPV5HEADER sizes; both bitmaps get the masks with
  // alpha in the top byte.
  fixtures::BmpSpec v4{32, true, true, {}, 108, &alphaPic}, v5{32, false, true, {}, 124, &alphaPic};
  std::memcpy(v4.masks, alphaMasks, sizeof alphaMasks);
  std::memcpy(v5.masks, alphaMasks, sizeof alphaMasks);
  struct Case {
    const char* name;
    Bytes file;
    D3DXIMAGE_FILEFORMAT kind;
    const std::vector<std::uint32_t>* want;
  };
  const Case cases[] = {
      {"bmp 8", fixtures::MakeBmp({8}), D3DXIFF_BMP, &pic},
      {"bmp 24", fixtures::MakeBmp({24, true}), D3DXIFF_BMP, &pic},
      {"bmp 16", fixtures::MakeBmp({16}), D3DXIFF_BMP, &pic},
      {"bmp 16 5-6-5", fixtures::MakeBmp({16, false, true, {0xF800, 0x7E0, 0x1F, 0}}), D3DXIFF_BMP, &pic},
      {"bmp 32 V4 with alpha", fixtures::MakeBmp(v4), D3DXIFF_BMP, &alphaPic},
      {"bmp 32 V5 with alpha", fixtures::MakeBmp(v5), D3DXIFF_BMP, &alphaPic},
      {"tga 32 rle", fixtures::MakeTga(32, true, false), D3DXIFF_TGA, &pic},
      {"tga 24", fixtures::MakeTga(24, false, true), D3DXIFF_TGA, &pic},
      {"png rgba", fixtures::MakePng(alphaPic, 3, 2, true), D3DXIFF_PNG, &alphaPic},
      {"png rgb 16", png16(false), D3DXIFF_PNG, &opaqueMids},
      {"png rgba 16", png16(true), D3DXIFF_PNG, &mids},
      {"png palette", fixtures::MakePngOf(palette), D3DXIFF_PNG, &pic},
      {"dds", dds, D3DXIFF_DDS, &alphaPic},
  };
  for (const Case& c : cases) {
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* t = Load(c.file, 1, 0, D3DFMT_UNKNOWN, &info);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(info.ImageFileFormat, c.kind) << c.name;
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    // On a power-of-two device the 3-wide image lands in a 4-wide level; only the first 3 by 2
    // texels are compared.
    ASSERT_EQ(d.Width, Rounded(3)) << c.name;
    const Image img = Level(t, 0);
    for (UINT y = 0; y < 2; ++y)
      for (UINT x = 0; x < 3; ++x) {
        std::uint32_t want = (*c.want)[y * 3 + x];
        // A format without alpha reads back opaque, so the expected alpha is raised to match.
        if (!d3dx::FormatHasAlpha(d.Format)) want |= 0xFF000000u;
        // With one alpha bit, alpha of 128 or more reads back as 255, and anything lower as 0 with
        // the colour kept: 0x8000FF00 is expected as 0xFF00FF00 and 0x00FFFFFF as itself.
        if (d.Format == D3DFMT_A1R5G5B5) want = (want >> 24) >= 128 ? want | 0xFF000000u : want & 0xFFFFFF;
        EXPECT_EQ(img.at(x, y), want) << c.name << " at " << x << "," << y << " format " << d.Format;
      }
    t->Release();
  }

  // JPEG: near its colour.
  IDirect3DTexture8* jpeg = Load(fixtures::MakeJpeg(0x2080E0, 8, 8));
  ASSERT_NE(jpeg, nullptr);
  const Image img = Level(jpeg, 0);
  // Red and blue at the centre texel must be within 3 of 0x20 and 0xE0; green is not checked.
  EXPECT_NEAR(int((img.at(4, 4) >> 16) & 0xFF), 0x20, 3);
  EXPECT_NEAR(int(img.at(4, 4) & 0xFF), 0xE0, 3);
  jpeg->Release();
}

TEST_F(TextureDevice, DdsBlocksAndMipChainsLoad) {
  // 8 x 8 DXT1 with all four levels: red level 0, green level 1, blue levels 2 and 3.
  Bytes dds = fixtures::MakeDdsHeader(8, 8, 4, "DXT1");
  // Appends an 8-byte DXT1 block whose first 565 colour is c and whose other colour and indices
  // are all zero. Every texel then selects c, and since c is greater than 0 the block is in
  // four-colour mode with full alpha.
  auto block = [&](std::uint16_t c) {
    Bytes b(8, 0);
    fixtures::Put16(b, 0, c);
    dds.insert(dds.end(), b.begin(), b.end());
  };
  // Level 0 is 8 by 8, which is four 4 by 4 blocks. Levels 1, 2 and 3 (4, 2 and 1 texels wide)
  // take one block each, seven blocks in all.
  for (int i = 0; i < 4; ++i) block(0xF800);
  block(0x07E0);
  block(0x001F);
  block(0x001F);
  // D3DX_DEFAULT levels keep the four stored in the file instead of building a chain.
  IDirect3DTexture8* t = Load(dds, D3DX_DEFAULT);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetLevelCount(), 4u);
  EXPECT_EQ(Level(t, 0).at(7, 7), 0xFFFF0000u);
  EXPECT_EQ(Level(t, 1).at(3, 3), 0xFF00FF00u);
  EXPECT_EQ(Level(t, 3).at(0, 0), 0xFF0000FFu);
  t->Release();

  // A picture without levels gets a filtered chain: a 4 x 4 of black and white columns.
  Bytes bmp = fixtures::MakeDdsHeader(4, 4, 1, nullptr);
  // Index i runs row by row over 4 columns, so odd columns are white and even ones black.
  for (int i = 0; i < 16; ++i) fixtures::Put32(bmp, bmp.size(), (i % 2) ? 0xFFFFFFFFu : 0xFF000000u);
  // 0 levels builds the full chain of 4, 2 and 1, three levels.
  t = Load(bmp, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetLevelCount(), 3u);
  // Each level-1 texel averages a 2 by 2 block of one black and one white column: (0 + 255) / 2 =
  // 127.5, so 127 or 128 depending on rounding.
  const std::uint32_t grey = Level(t, 1).at(1, 1) & 0xFF;
  EXPECT_NEAR(int(grey), 128, 1);
  t->Release();
}

TEST_F(TextureDevice, ColourKeyMakesTexelsTransparent) {
  // The key matches the picture's red texel, and loading a 24-bit bitmap with a key must move it
  // into a format with alpha so that texel can turn transparent.
  IDirect3DTexture8* t = Load(fixtures::MakeBmp({24}), 1, 0xFFFF0000u);
  ASSERT_NE(t, nullptr);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_TRUE(d3dx::FormatHasAlpha(d.Format));
  const Image img = Level(t, 0);
  EXPECT_EQ(img.at(0, 0) >> 24, 0u);     // the red texel
  EXPECT_EQ(img.at(1, 0), 0xFF00FF00u);  // others stay
  t->Release();
}

TEST_F(TextureDevice, BrokenFilesAndMissingResourcesFail) {
  IDirect3DTexture8* t = nullptr;
  Bytes cut = fixtures::MakeBmp({24});
  // Three bytes short of its pixel data, the bitmap is refused from memory with INVALIDDATA and no
  // texture.
  cut.resize(cut.size() - 3);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device_, cut.data(), UINT(cut.size()), &t), D3DXERR_INVALIDDATA);
  EXPECT_EQ(t, nullptr);

  // Files of kinds the reader does not take, or damaged ones: refused from a file, no texture.
  const std::string text = "GIF89a and then no picture the reader knows";
  Bytes rle = fixtures::MakeBmp({8});
  fixtures::Put32(rle, 30, 1);  // BI_RLE8
  Bytes png = fixtures::MakePng(fixtures::Picture(), 3, 2, true);
  png[png.size() - 13] ^= 0x55;  // the data chunk's check sum
  Bytes jpeg = fixtures::MakeJpeg(0x2080E0, 64, 64);
  jpeg.resize(jpeg.size() / 2);
  // Each case goes through a real file and the Ex loader; any failing code is accepted, but the
  // out pointer must stay null.
  const std::pair<const char*, Bytes> refused[] = {
      {"gif", Bytes(text.begin(), text.end())}, {"empty", {}}, {"bmp rle", rle}, {"png bad crc", png},
      {"jpeg cut", jpeg}};
  for (const auto& [name, bytes] : refused) {
    const std::string path = fixtures::WriteTemp(std::string("refused_") + name, bytes);
    t = nullptr;
    EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileExA(device_, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                    0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                    nullptr, nullptr, &t)))
        << name;
    EXPECT_EQ(t, nullptr) << name;
  }
  // A path that cannot be opened must fail; which code it fails with is not pinned here.
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(device_, "/nonexistent/velmora.bmp", &t)));
  // A resource id that yields no image in the current module gives INVALIDDATA and leaves t null.
  EXPECT_EQ(D3DXCreateTextureFromResourceA(device_, nullptr, MAKEINTRESOURCEA(4711), &t), D3DXERR_INVALIDDATA);
  EXPECT_EQ(t, nullptr);
}

TEST_F(TextureDevice, ResourcesLoadAsFilesOrPackedBitmaps) {
  // Static, so both byte buffers outlive the registrations whatever RegisterResource keeps of the
  // pointers.
  static const Bytes file = fixtures::MakeBmp({24});
  static const Bytes packed(file.begin() + 14, file.end());  // a bitmap resource has no file header
  std::string program = win::GetModuleFileNameString(nullptr);
  // Keeps only the program's file name after the last '/'. Resource 301 is registered under that
  // name and 302 under the name plus .exe, so the loader must find resources under both forms.
  program = program.substr(program.find_last_of('/') + 1);
  win::RegisterResource(program.c_str(), "RT_BITMAP", "301", file.data(), file.size());
  win::RegisterResource((program + ".exe").c_str(), "RT_BITMAP", "302", packed.data(), packed.size());
  for (int id : {301, 302}) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromResourceExA(device_, nullptr, MAKEINTRESOURCEA(id), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, &t),
              D3D_OK)
        << id;
    // Both forms decode to the same picture, whose texel at (2,1) is yellow.
    EXPECT_EQ(Level(t, 0).at(2, 1), fixtures::kYellow) << id;
    t->Release();
  }
  // Both module names are unregistered so later tests see no extra resources.
  win::UnregisterModuleResources(program.c_str());
  win::UnregisterModuleResources((program + ".exe").c_str());
}

TEST_F(TextureDevice, CubeMapsLoadFaceByFace) {
  if (!(caps_.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) GTEST_SKIP() << "no cube maps";
  // A 2 by 2, one-level DDS with the cube flag, followed by six faces of four texels, each face in
  // one colour.
  Bytes dds = fixtures::MakeDdsHeader(2, 2, 1, nullptr, true);
  const std::uint32_t colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  for (std::uint32_t c : colours)
    for (int i = 0; i < 4; ++i) fixtures::Put32(dds, dds.size(), c);
  const std::string path = fixtures::WriteTemp("velmora_cube.dds", dds);
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTextureFromFileA(device_, path.c_str(), &cube), D3D_OK);
  // Faces come back in file order: D3DCUBEMAP_FACES value i holds the i-th colour.
  for (UINT face = 0; face < 6; ++face) {
    Image img;
    ASSERT_EQ(d3dx::ReadCubeLevel(cube, D3DCUBEMAP_FACES(face), 0, img), D3D_OK);
    EXPECT_EQ(img.at(1, 1), colours[face]) << face;
  }
  cube->Release();
  // A flat picture is refused as a cube map.
  const std::string flat = fixtures::WriteTemp("velmora_flat.bmp", fixtures::MakeBmp({24}));
  EXPECT_EQ(D3DXCreateCubeTextureFromFileA(device_, flat.c_str(), &cube), D3DXERR_INVALIDDATA);
  std::remove(path.c_str());
  std::remove(flat.c_str());
}

TEST_F(TextureDevice, FillFilterNormalMapAndSave) {
  IDirect3DTexture8* t = nullptr;
  // 0 levels gives 8, 4, 2 and 1 texels wide, four levels.
  ASSERT_EQ(D3DXCreateTexture(device_, 8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // The specular look-up fill: colour v^power, alpha u, at texel centres.
  float power = 2.0f;
  // The fill is called at texel centres. Texel (0,7) of the 8-wide level 0 sits at u = 0.5/8 =
  // 0.0625 and v = 7.5/8 = 0.9375, so alpha is round(0.0625*255) = 16 and each colour channel is
  // round(0.9375^2*255) = round(224.1) = 224.
  auto fill = [](D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2*, void* data) {
    const float x = std::pow(uv->y, *static_cast<float*>(data));
    *out = D3DXVECTOR4(x, x, x, uv->x);
  };
  ASSERT_EQ(D3DXFillTexture(t, fill, &power), D3D_OK);
  Image top = Level(t, 0);
  EXPECT_EQ(top.at(0, 7) >> 24, std::uint32_t(std::lround(0.0625 * 255)));
  EXPECT_EQ(top.at(0, 7) & 0xFF, std::uint32_t(std::lround(std::pow(0.9375, 2.0) * 255)));
  // Level 3 is the 1 by 1 end of the chain.
  EXPECT_EQ(Level(t, 3).argb.size(), 1u);

  // Filtering rebuilds the lower levels from level 0.
  std::vector<Image> level0 = {Image(8, 8, 0xFF000000u)};
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; x += 2) level0[0].at(x, y) = 0xFFFFFFFFu;
  ASSERT_EQ(d3dx::WriteTextureLevels(t, 0, level0), D3D_OK);
  // Level 0 is the source and the box filter rebuilds levels 1 to 3. Each level-1 texel averages
  // one white and one black column, about 128.
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
  EXPECT_NEAR(int(Level(t, 1).at(2, 2) & 0xFF), 128, 1);
  // There are only four levels, so a source level of 9 is refused.
  EXPECT_EQ(D3DXFilterTexture(t, nullptr, 9, D3DX_FILTER_BOX), D3DERR_INVALIDCALL);

  // Save as BMP and read it back.
  const std::string path = ::testing::TempDir() + "velmora_sbn.dat";
  ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_BMP, t, nullptr), D3D_OK);
  std::vector<std::uint8_t> saved;
  ASSERT_TRUE(d3dx::ReadWholeFile(path, saved));
  d3dx::ImageFile back;
  ASSERT_EQ(d3dx::DecodeImage(saved.data(), saved.size(), back), S_OK);
  // The saved top level must come back texel for texel equal to the one written before filtering.
  EXPECT_EQ(back.faces[0][0].argb, level0[0].argb);
  std::remove(path.c_str());
  // Saving as PNG reports E_NOTIMPL.
  EXPECT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_PNG, t, nullptr), E_NOTIMPL);

  // A normal map of a flat height map points straight out on every level.
  IDirect3DTexture8* bump = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 8, 8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &bump), D3D_OK);
  // t is refilled with flat grey to serve as the height source.
  ASSERT_EQ(D3DXFillTexture(t, [](D3DXVECTOR4* o, const D3DXVECTOR2*, const D3DXVECTOR2*, void*) {
    *o = D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.0f);
  }, nullptr), D3D_OK);
  // With no slope anywhere the normal is (0,0,1), which encodes as 0x80, 0x80, 0xFF whatever the
  // amplitude of 10.
  ASSERT_EQ(D3DXComputeNormalMap(bump, t, nullptr, 0, D3DX_CHANNEL_RED, 10.0f), D3D_OK);
  // Levels 0 and 2 of the four-level bump map are checked, so the lower levels must be produced
  // too.
  for (UINT level : {0u, 2u})
    for (std::uint32_t p : Level(bump, level).argb) EXPECT_EQ(p & 0xFFFFFF, 0x8080FFu);
  bump->Release();
  t->Release();
}

TEST_F(TextureDevice, EnvironmentMapRendersSixFacesIntoACube) {
  if (!(caps_.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) GTEST_SKIP() << "no cube maps";
  ID3DXRenderToEnvMap* env = nullptr;
  // A 16-texel environment renderer with a D16 depth buffer.
  ASSERT_EQ(D3DXCreateRenderToEnvMap(device_, 16, D3DFMT_X8R8G8B8, TRUE, D3DFMT_D16, &env), D3D_OK);
  D3DXRTE_DESC desc{};
  env->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 16u);
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTexture(device_, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &cube),
            D3D_OK);
  IDirect3DSurface8* before = nullptr;
  device_->GetRenderTarget(&before);
  ASSERT_EQ(env->BeginCube(cube), D3D_OK);
  EXPECT_EQ(env->BeginCube(cube), D3DERR_INVALIDCALL);  // already begun
  for (UINT face = 0; face < 6; ++face) {
    ASSERT_EQ(env->Face(D3DCUBEMAP_FACES(face)), D3D_OK);
    // Each face is cleared to its own red of 40 times its index, so face 5 gets 200.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(40 * face, 0, 0), 1.0f, 0);
  }
  ASSERT_EQ(env->End(), D3D_OK);
  IDirect3DSurface8* after = nullptr;
  device_->GetRenderTarget(&after);
  EXPECT_EQ(before, after);  // the caller's target is back
  SafeRelease(before);
  SafeRelease(after);
  for (UINT face = 0; face < 6; ++face) {
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, &surface), D3D_OK);
    const std::vector<DWORD> pixels = Read(surface);
    // Face 3, for example, must read 0xFF000000 | 120 << 16 = 0xFF780000.
    EXPECT_EQ(pixels[0], 0xFF000000u | (40 * face) << 16) << face;
    // A 16 by 16 face has 256 texels, so index 255 is the last; it must match the first, showing
    // the clear covered the whole face.
    EXPECT_EQ(pixels[255], pixels[0]) << face;
    surface->Release();
  }
  cube->Release();
  env->Release();
}

TEST_F(TextureDevice, EnvironmentMapProjectsIntoASphereMap) {
  if (!(caps_.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) GTEST_SKIP() << "no cube maps";
  ID3DXRenderToEnvMap* env = nullptr;
  ASSERT_EQ(D3DXCreateRenderToEnvMap(device_, 32, D3DFMT_X8R8G8B8, TRUE, D3DFMT_D16, &env), D3D_OK);
  // The render-target sphere texture, and the managed fallback a caller makes when that fails.
  for (DWORD usage : {DWORD(D3DUSAGE_RENDERTARGET), DWORD(0)}) {
    IDirect3DTexture8* sphere = nullptr;
    // The render-target texture lives in the default pool and the fallback in the managed pool.
    ASSERT_EQ(D3DXCreateTexture(device_, 32, 32, 1, usage, D3DFMT_X8R8G8B8,
                                usage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &sphere),
              D3D_OK);
    ASSERT_EQ(env->BeginSphere(sphere), D3D_OK);
    for (UINT face = 0; face < 6; ++face) {
      ASSERT_EQ(env->Face(D3DCUBEMAP_FACES(face)), D3D_OK);
      // Only the face behind the viewer (-Z) is green: the middle of the sphere map shows it.
      device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                     face == D3DCUBEMAP_FACE_NEGATIVE_Z ? D3DCOLOR_XRGB(0, 255, 0) : D3DCOLOR_XRGB(255, 0, 0), 1.0f,
                     0);
    }
    ASSERT_EQ(env->End(), D3D_OK) << usage;
    Image img(32, 32);
    // A default-pool render target is read back through its surface, and the managed fallback
    // through Level.
    if (usage) {
      IDirect3DSurface8* surface = nullptr;
      ASSERT_EQ(sphere->GetSurfaceLevel(0, &surface), D3D_OK);
      const std::vector<DWORD> pixels = Read(surface);
      img.argb.assign(pixels.begin(), pixels.end());
      surface->Release();
    } else {
      img = Level(sphere, 0);
    }
    // The centre of the sphere map shows the green face; texel (16,1), one row in from the top
    // edge, shows a red side face.
    EXPECT_EQ(img.at(16, 16) & 0xFFFFFF, 0x00FF00u) << usage;
    EXPECT_EQ(img.at(16, 1) & 0xFFFFFF, 0xFF0000u) << usage;  // near the rim: a side face
    sphere->Release();
  }
  env->Release();
}

TEST_F(TextureDevice, DefaultPoolLoadsAndCubeFiltering) {
  // Texture slots load into the default pool, which Direct3D 8 does not let a caller lock.
  const std::string path = fixtures::WriteTemp("velmora_default.tga", fixtures::MakeTga(32, false, true));
  IDirect3DTexture8* t = nullptr;
  // Sizes come from the file and D3DX_DEFAULT levels, and the texture goes into the default pool.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(device_, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                         D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                         nullptr, &t),
            D3D_OK);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
  // D3DX_DEFAULT levels build a full chain for whatever size level 0 ended up with, rounded or
  // not.
  EXPECT_EQ(t->GetLevelCount(), d3dx::FullMipCount(d.Width, d.Height));
  t->Release();
  std::remove(path.c_str());

  // Without cube maps the test ends here, after the default-pool half has run.
  if (!(caps_.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return;
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTexture(device_, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  ASSERT_EQ(cube->GetLevelCount(), 3u);
  for (UINT face = 0; face < 6; ++face)
    ASSERT_EQ(d3dx::WriteCubeLevels(cube, D3DCUBEMAP_FACES(face), 0, {Image(4, 4, 0xFF000010u * (face + 1))}), D3D_OK);
  // Filtering from level 0 rebuilds levels 1 and 2 of every face. A uniform face must keep its
  // exact colour down to the 1 by 1 level, which would not hold if faces of different colours were
  // mixed.
  ASSERT_EQ(D3DXFilterCubeTexture(cube, nullptr, 0, D3DX_DEFAULT), D3D_OK);
  for (UINT face = 0; face < 6; ++face) {
    Image smallest;
    ASSERT_EQ(d3dx::ReadCubeLevel(cube, D3DCUBEMAP_FACES(face), 2, smallest), D3D_OK);
    EXPECT_EQ(smallest.at(0, 0), 0xFF000010u * (face + 1)) << face;
  }
  cube->Release();
}

TEST(TextureInfo, ImageInfoComesFromTheHeaderAlone) {
  Bytes dds = fixtures::MakeDdsHeader(64, 32, 7, "DXT5");  // header only: no texels needed
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(dds.data(), UINT(dds.size()), &info), D3D_OK);
  EXPECT_EQ(info.Width, 64u);
  EXPECT_EQ(info.Height, 32u);
  EXPECT_EQ(info.MipLevels, 7u);
  EXPECT_EQ(info.Format, D3DFMT_DXT5);
  EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
  const std::string path = fixtures::WriteTemp("velmora_info.bmp", fixtures::MakeBmp({4}));
  ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), D3D_OK);
  // A 4-bit bitmap is reported as P8.
  EXPECT_EQ(info.Format, D3DFMT_P8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
  std::remove(path.c_str());
  // A missing file gives D3DERR_NOTFOUND here, whereas texture creation from a missing file only
  // has to fail.
  EXPECT_EQ(D3DXGetImageInfoFromFileA("/nonexistent/velmora.bmp", &info), D3DERR_NOTFOUND);
}

}  // namespace
