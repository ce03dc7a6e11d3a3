// Textures loaded from files and normal maps made on a real device: every level as the decoded
// picture and its filtered chain give it, whichever way the loader takes (straight into the
// texture or through a picture); and device loss before or during a load.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "D3D8Fixture.h"
#include "d3dx/image_core.h"
#include "d3dx/texture.h"
#include "d3dx/texture_access.h"
#include "headless_device.h"
#include "image_fixtures.h"

namespace {

using d3dx::Image;
using fixtures::Bytes;

// Texels with detail everywhere, so that a wrong row, column, alpha or rounding shows.
std::vector<std::uint32_t> Noise(std::uint32_t w, std::uint32_t h, bool alpha, std::uint32_t seed = 1) {
  // The count is computed in size_t so that w * h cannot wrap in 32-bit arithmetic before the
  // vector is sized.
  std::vector<std::uint32_t> out(std::size_t(w) * h);
  // The seed is spread by a large odd multiplier so that nearby seeds start far apart; the
  // fixtures use seeds 1 to 9, which give different texels.
  std::uint32_t x = seed * 2654435761u;
  for (std::uint32_t& t : out) {
    // A linear congruential step; unsigned arithmetic makes it wrap modulo 2^32, so the sequence
    // is the same on every platform.
    x = x * 1664525u + 1013904223u;
    // RGB is bits 8 to 31 of the state; alpha is the state's low byte or opaque 0xFF. For example,
    // x = 0x12345678 gives 0x78123456 with alpha and 0xFF123456 without.
    t = (x >> 8) | (alpha ? (x << 24) : 0xFF000000u);
  }
  return out;
}

// An image as a texture of `format` stores and reads it back.
Image Stored(const Image& img, D3DFORMAT format) {
  // Rows are packed with no padding: width times bits per texel over 8. For example, 37 texels at
  // 32 bits give 148 bytes, and 32 texels of R5G6B5 give 64.
  const std::size_t pitch = std::size_t(img.width) * d3dx::BitsPerTexel(format) / 8;
  std::vector<std::uint8_t> bytes(pitch * img.height);
  Image back;
  // EXPECT is used here, not ASSERT, because gtest's fatal assertions only compile in functions
  // that return void.
  EXPECT_TRUE(d3dx::WriteSurface(format, img, bytes.data(), pitch));
  // A write and a read through the format leave in the result only what the format can hold, so
  // the expected texels carry the same losses as the texture.
  EXPECT_TRUE(d3dx::ReadSurface(format, bytes.data(), pitch, img.width, img.height, back));
  return back;
}

// The top level and the box-filtered chain below it, each as the format stores it.
std::vector<Image> StoredChain(const Image& top, UINT levels, D3DFORMAT format) {
  // The top level comes first and the lower levels follow, so index i of the vector matches
  // texture level i.
  std::vector<Image> out = {Stored(top, format)};
  // Each lower level is filtered from the top as given, not from its stored copy. ExpectLevels
  // checks this vector's length against the texture's level count.
  for (const Image& lower : d3dx::BuildMipChain(top, levels, D3DX_FILTER_BOX)) out.push_back(Stored(lower, format));
  return out;
}

class TextureLoadTest : public d3d8test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Without a device there are no caps to read, and caps_ stays zeroed.
    if (!dev_) return;
    dev_->GetDeviceCaps(&caps_);
  }

  // Checks the level count, then each level's size, then every texel. A failed ASSERT leaves only
  // this helper, not the calling test.
  void ExpectLevels(IDirect3DTexture8* t, const std::vector<Image>& want, const std::string& what) {
    ASSERT_EQ(t->GetLevelCount(), want.size()) << what;
    for (UINT level = 0; level < want.size(); ++level) {
      Image got;
      ASSERT_EQ(d3dx::ReadTextureLevel(t, level, got), D3D_OK) << what;
      ASSERT_EQ(got.width, want[level].width) << what << " level " << level;
      ASSERT_EQ(got.height, want[level].height) << what << " level " << level;
      std::size_t wrong = 0;
      // Indexing want by got's size relies on the width and height checks above, which make the
      // two arrays the same length.
      for (std::size_t i = 0; i < got.argb.size(); ++i)
        if (got.argb[i] != want[level].argb[i] && wrong++ < 3)
          ADD_FAILURE() << what << " level " << level << " texel " << i << std::hex << " got " << got.argb[i]
                        << " want " << want[level].argb[i];
    }
  }

  // Returns a one-level managed texture holding the texels, or null if creation failed. The caller
  // owns the reference.
  IDirect3DTexture8* Heights(const std::vector<std::uint32_t>& texels, UINT w, UINT h, D3DFORMAT format) {
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
    Image img(w, h);
    img.argb.assign(texels.begin(), texels.end());
    if (t) {
      // Skipped when creation failed, so a failed case records its error instead of crashing on a
      // null texture.
      EXPECT_EQ(d3dx::WriteTextureLevels(t, 0, {img}), D3D_OK);
    }
    return t;
  }

  D3DCAPS8 caps_{};
};

TEST_F(TextureLoadTest, EveryLevelIsTheDecodedPictureAndItsFilteredChain) {
  // The cases use sides such as 37 x 23 and expect the texture to keep them, which a device that
  // only takes powers of two cannot do.
  if (caps_.TextureCaps & D3DPTEXTURECAPS_POW2) GTEST_SKIP() << "the device rounds sizes up";
  std::vector<std::uint32_t> keyed = Noise(40, 24, false, 4);
  const std::uint32_t key = keyed[5];
  // Texels 0, 7, 14 and onward take the colour of texel 5. The key colour then appears in a
  // regular pattern on every row and reaches the lower levels.
  for (std::size_t i = 0; i < keyed.size(); i += 7) keyed[i] = key;
  fixtures::PngSpec interlaced;
  interlaced.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  interlaced.width = 19;
  interlaced.height = 33;
  interlaced.interlaced = true;
  for (std::uint32_t c : Noise(19, 33, true, 5))
    for (int shift : {16, 8, 0, 24}) interlaced.samples.push_back(std::uint16_t((c >> shift) & 0xFF));
  struct Case {
    const char* name;
    Bytes file;
    D3DFORMAT asked;  // D3DFMT_UNKNOWN: the file's own
    D3DCOLOR key;
    // The format the loaded texture must report, and the format the expected chain is stored
    // through.
    D3DFORMAT want;
  };
  // The colour-key case has no alpha in its file, yet it expects an A8R8G8B8 texture, so the
  // loader must add an alpha channel for the keyed texels.
  const Case cases[] = {
      {"png with alpha, odd sides", fixtures::MakePng(Noise(37, 23, true), 37, 23, true), D3DFMT_UNKNOWN, 0,
       D3DFMT_A8R8G8B8},
      {"png without alpha", fixtures::MakePng(Noise(64, 32, false, 2), 64, 32, false), D3DFMT_UNKNOWN, 0,
       D3DFMT_X8R8G8B8},
      {"interlaced png", fixtures::MakePngOf(interlaced), D3DFMT_UNKNOWN, 0, D3DFMT_A8R8G8B8},
      {"jpeg", fixtures::MakeJpegOf(Noise(48, 40, false, 3), 48, 40), D3DFMT_UNKNOWN, 0, D3DFMT_X8R8G8B8},
      {"jpeg one texel", fixtures::MakeJpeg(0x2080E0, 1, 1), D3DFMT_UNKNOWN, 0, D3DFMT_X8R8G8B8},
      {"png with a colour key", fixtures::MakePng(keyed, 40, 24, false), D3DFMT_UNKNOWN, key, D3DFMT_A8R8G8B8},
      {"png with alpha as X8R8G8B8", fixtures::MakePng(Noise(32, 32, true, 6), 32, 32, true), D3DFMT_X8R8G8B8, 0,
       D3DFMT_X8R8G8B8},
      {"png as R5G6B5", fixtures::MakePng(Noise(32, 16, false, 7), 32, 16, false), D3DFMT_R5G6B5, 0,
       D3DFMT_R5G6B5},
  };
  for (const Case& c : cases) {
    d3dx::ImageFile decoded;
    // The file is decoded separately from the loader, so the expectation comes from the decoded
    // picture rather than from the texture itself.
    ASSERT_EQ(d3dx::DecodeImage(c.file.data(), c.file.size(), decoded), S_OK) << c.name;
    Image top = decoded.faces[0][0];
    // The key is applied before filtering, so the lower levels average the keyed texels just as
    // the loader's chain must.
    d3dx::ApplyColorKey(top, c.key);
    const std::vector<Image> want = StoredChain(top, d3dx::FullMipCount(top.width, top.height), c.want);
    // Each case is loaded into both pools, and the same texels are expected from each.
    for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_DEFAULT}) {
      const std::string what = std::string(c.name) + (pool == D3DPOOL_DEFAULT ? " (default pool)" : "");
      IDirect3DTexture8* t = nullptr;
      // D3DX_DEFAULT for width, height and levels takes the file's size and a full chain; the two
      // filter arguments are also left at their defaults.
      ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev_, c.file.data(), UINT(c.file.size()), D3DX_DEFAULT,
                                                    D3DX_DEFAULT, D3DX_DEFAULT, 0, c.asked, pool, D3DX_DEFAULT,
                                                    D3DX_DEFAULT, c.key, nullptr, nullptr, &t),
                D3D_OK)
          << what;
      D3DSURFACE_DESC d{};
      // The result is not checked; d starts zeroed, so a failure shows up as a wrong format and
      // pool below.
      t->GetLevelDesc(0, &d);
      EXPECT_EQ(d.Format, c.want) << what;
      EXPECT_EQ(d.Pool, pool) << what;
      ExpectLevels(t, want, what);
      t->Release();
    }
  }
}

TEST_F(TextureLoadTest, NormalMapsAreTheHeightsNormalsOnEveryLevel) {
  struct Case {
    const char* name;
    D3DFORMAT heights;
    UINT heightW, heightH;
    D3DFORMAT normals;
    // The same flags and channel go both to the device call and to the reference computation.
    DWORD flags, channel;
  };
  const Case cases[] = {
      {"X8 heights into X8 normals", D3DFMT_X8R8G8B8, 32, 16, D3DFMT_X8R8G8B8, 0, D3DX_CHANNEL_RED},
      {"A8 heights, alpha channel", D3DFMT_A8R8G8B8, 32, 16, D3DFMT_A8R8G8B8, 0, D3DX_CHANNEL_ALPHA},
      {"X8 heights, alpha channel", D3DFMT_X8R8G8B8, 32, 16, D3DFMT_X8R8G8B8, 0,
       D3DX_CHANNEL_ALPHA | D3DX_CHANNEL_GREEN},
      {"mirrored and inverted", D3DFMT_A8R8G8B8, 32, 16, D3DFMT_X8R8G8B8,
       D3DX_NORMALMAP_MIRROR | D3DX_NORMALMAP_INVERTSIGN, D3DX_CHANNEL_LUMINANCE},
      {"heights of another size", D3DFMT_X8R8G8B8, 20, 12, D3DFMT_X8R8G8B8, 0, D3DX_CHANNEL_RED},
      {"R5G6B5 normals", D3DFMT_X8R8G8B8, 32, 16, D3DFMT_R5G6B5, 0, D3DX_CHANNEL_RED},
  };
  for (const Case& c : cases) {
    // The noise includes alpha, so the cases that read the alpha channel see detail even when the
    // stored format is X8R8G8B8.
    IDirect3DTexture8* heights = Heights(Noise(c.heightW, c.heightH, true, 9), c.heightW, c.heightH, c.heights);
    IDirect3DTexture8* normals = nullptr;
    // Zero levels asks for a full chain. The normals are always 32 x 16, even when the heights are
    // not.
    ASSERT_EQ(D3DXCreateTexture(dev_, 32, 16, 0, 0, c.normals, D3DPOOL_MANAGED, &normals), D3D_OK) << c.name;
    ASSERT_EQ(D3DXComputeNormalMap(normals, heights, nullptr, c.flags, c.channel, 10.0f), D3D_OK) << c.name;
    Image h;
    // The reference starts from the heights as the texture stores them, not from the noise, so
    // format losses count in both.
    ASSERT_EQ(d3dx::ReadTextureLevel(heights, 0, h), D3D_OK);
    // Heights of another size, such as 20 x 12, are expected to be resampled to the normals' size
    // with a triangle filter before the normals are computed.
    h = d3dx::Resample(h, 32, 16, D3DX_FILTER_TRIANGLE);
    const Image top = d3dx::ComputeNormalMap(h, c.flags, c.channel, 10.0f);
    D3DSURFACE_DESC d{};
    normals->GetLevelDesc(0, &d);
    // The chain uses the format and level count the texture actually has, not the ones asked for.
    ExpectLevels(normals, StoredChain(top, normals->GetLevelCount(), d.Format), c.name);
    normals->Release();
    heights->Release();
  }
}

// Counts the pieces a load takes and may lose the device at one of them.
struct PieceWatch {
  IDirect3DDevice8* device = nullptr;
  // Pieces counted so far.
  int pieces = 0;
  // The piece at which the device is lost; 0 never fires, because the count is at least 1 after
  // the increment.
  int loseAt = 0;
  // The hook is a plain function with a context pointer; self is the PieceWatch given at
  // registration.
  static void OnPiece(void* self) {
    auto* w = static_cast<PieceWatch*>(self);
    // Fires only on the loseAt-th piece, so the device is lost once and later pieces only count.
    if (++w->pieces == w->loseAt) D3D8SimulateDeviceLost(w->device);
  }
};

TEST_F(TextureLoadTest, ALoadOnALostDeviceFailsAndLeavesNothingBehind) {
  // A large picture, so the load's device work runs to at least the three pieces the middle part
  // needs.
  const Bytes file = fixtures::MakePng(Noise(512, 512, false), 512, 512, false);
  auto load = [&](D3DPOOL pool, IDirect3DTexture8** t) {
    return D3DXCreateTextureFromFileInMemoryEx(dev_, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, pool, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, t);
  };
  // The baseline: after each failed or released load, the device must return to this many objects.
  const UINT objects = D3D8LiveGLObjectCount(dev_);
  // A reset that fails after focus comes back means a default-pool object from a load is still
  // alive.
  auto recover = [&](const char* what) {
    ASSERT_EQ(D3D8SimulateFocusRegained(dev_), S_OK);
    EXPECT_EQ(dev_->Reset(&pp_), D3D_OK) << what << ": something the load made keeps the device from resetting";
    EXPECT_EQ(D3D8LiveGLObjectCount(dev_), objects) << what;
  };

  // Lost before the load: a default-pool texture is not made; a managed one is.
  ASSERT_EQ(D3D8SimulateDeviceLost(dev_), S_OK);
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(load(D3DPOOL_DEFAULT, &t), D3DERR_DEVICELOST);
  EXPECT_EQ(t, nullptr);
  ASSERT_EQ(load(D3DPOOL_MANAGED, &t), D3D_OK);
  t->Release();
  // Cleared so that the null check after the next failing load tests that load, not a stale
  // pointer.
  t = nullptr;
  recover("lost before");

  // Lost while the load is under way, at its third piece.
  PieceWatch watch{dev_, 0, 3};
  // watch lives on the stack, so the hook is removed right after the load, before recover runs and
  // before watch goes out of scope.
  ASSERT_EQ(D3D8SetBackgroundPieceHook(dev_, &PieceWatch::OnPiece, &watch), S_OK);
  EXPECT_EQ(load(D3DPOOL_DEFAULT, &t), D3DERR_DEVICELOST);
  D3D8SetBackgroundPieceHook(dev_, nullptr, nullptr);
  EXPECT_EQ(t, nullptr);
  // Makes sure the loss really fell inside the load, not after it had finished.
  EXPECT_GE(watch.pieces, 3) << "the load's device work did not come in pieces";
  recover("lost during");

  // A default-pool texture made by a load keeps the reset failing while it lives, not after.
  ASSERT_EQ(load(D3DPOOL_DEFAULT, &t), D3D_OK);
  ASSERT_EQ(D3D8SimulateDeviceLost(dev_), S_OK);
  ASSERT_EQ(D3D8SimulateFocusRegained(dev_), S_OK);
  // The live default-pool texture blocks the reset.
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_INVALIDCALL);
  t->Release();
  // Once the texture is released, the same reset succeeds with nothing left over.
  EXPECT_EQ(dev_->Reset(&pp_), D3D_OK);
  EXPECT_EQ(D3D8LiveGLObjectCount(dev_), objects);
}

}  // namespace
