// A load nobody wants any more (win/workstop.h) gives up within a band of work: each decoder
// between bands of rows, a texture load between its mip levels, its uploaded bands and its cube
// faces, a normal map between bands of rows. It returns E_ABORT and leaves nothing behind: no
// picture handed out, no picture memory, no texture on the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "D3D8Fixture.h"
#include "d3d8/PictureMemory.h"
#include "d3dx/image_core.h"
#include "d3dx/texture.h"
#include "image_fixtures.h"
#include "work_stop_watch.h"

namespace {

using fixtures::Bytes;
using fixtures::Put16;
using fixtures::Put32;
using testsupport::WorkStopWatch;
using velmora::d3d8::PictureMemoryInUse;

constexpr std::uint32_t kSide = 1024;  // four bands of rows

std::vector<std::uint32_t> Noise(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint32_t> out(std::size_t(w) * h);
  std::uint32_t x = 12345;
  for (std::uint32_t& t : out) {
    x = x * 1664525u + 1013904223u;
    t = 0xFF000000u | (x >> 8);
  }
  return out;
}

// 32-bit BI_RGB rows, bottom-up.
Bytes Bmp32(std::uint32_t w, std::uint32_t h) {
  // The 54-byte header is the 14-byte file header plus the 40-byte info header, and every pixel
  // byte is 0x5A. Offset 2 holds the file size, 10 the pixel offset, 14 the info size, 18 and 22
  // width and height, 26 planes, 28 bits per texel and 30 compression 0. A positive height is what
  // makes the rows bottom-up.
  Bytes b(54 + std::size_t(w) * h * 4, 0x5A);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, std::uint32_t(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, w);
  Put32(b, 22, h);
  Put16(b, 26, 1);
  Put16(b, 28, 32);
  Put32(b, 30, 0);
  return b;
}

// True-colour 32-bit, stored or run-length encoded (runs of 128 texels).
Bytes Tga32(std::uint32_t w, std::uint32_t h, bool rle) {
  // Header byte 2 picks the image type (2 stored, 10 run-length), 12 and 14 hold width and height
  // as 16 bits, 16 the depth, and 17 gives 8 alpha bits.
  Bytes b(18, 0);
  b[2] = rle ? 10 : 2;
  Put16(b, 12, w);
  Put16(b, 14, h);
  b[16] = 32;
  b[17] = 8;
  const Bytes texel = {0x10, 0x20, 0x30, 0xFF};
  if (!rle) {
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) b.insert(b.end(), texel.begin(), texel.end());
    return b;
  }
  // Each header byte 0x80 | 127 marks a run packet that repeats the following texel 127 + 1 = 128
  // times. For 1024 by 1024 that is 1048576 / 128 = 8192 packets of 5 bytes each. If w * h is not
  // a multiple of 128, the last texels get no packet.
  for (std::size_t i = 0; i < std::size_t(w) * h / 128; ++i) {
    b.push_back(0x80 | 127);
    b.insert(b.end(), texel.begin(), texel.end());
  }
  return b;
}

// A non-null fourCC gets half a byte per texel, the DXT1 rate, so 1024 by 1024 gives 524288 bytes.
// A null fourCC gets 4 bytes per texel.
Bytes Dds(std::uint32_t w, std::uint32_t h, const char* fourCC) {
  Bytes b = fixtures::MakeDdsHeader(w, h, 1, fourCC);
  b.resize(b.size() + (fourCC ? std::size_t(w) * h / 2 : std::size_t(w) * h * 4), 0x77);
  return b;
}

Bytes InterlacedPng(std::uint32_t w, std::uint32_t h) {
  fixtures::PngSpec spec;
  spec.width = w;
  spec.height = h;
  spec.interlaced = true;
  // Three samples per texel, filled with the repeating pattern (i * 37) & 0xFF.
  spec.samples.resize(std::size_t(w) * h * 3);
  for (std::size_t i = 0; i < spec.samples.size(); ++i) spec.samples[i] = std::uint16_t((i * 37) & 0xFF);
  return fixtures::MakePngOf(spec);
}

struct DecodeCase {
  const char* what;
  Bytes file;
  const char* piece;  // the band points it stops at
};

std::vector<DecodeCase> DecodeCases() {
  // The noise is built once and shared by the JPEG and PNG cases. The baseline JPEG bytes serve
  // three cases that differ only in where they stop.
  const std::vector<std::uint32_t> noise = Noise(kSide, kSide);
  const Bytes jpeg = fixtures::MakeJpegOf(noise, kSide, kSide);
  const Bytes progressive = fixtures::MakeJpegOf(noise, kSide, kSide, true);
  return {
      {"a JPEG in the pass that checks its data", jpeg, "jpeg check band"},
      {"a JPEG in the pass that makes its picture", jpeg, "jpeg picture band"},
      {"a JPEG before its picture is made", jpeg, "picture"},
      {"a progressive JPEG as its scans are read", progressive, "jpeg scans band"},
      {"a PNG", fixtures::MakePng(noise, kSide, kSide, false), "png band"},
      {"an interlaced PNG", InterlacedPng(kSide, kSide), "png band"},
      {"a TGA", Tga32(kSide, kSide, false), "tga band"},
      {"a run-length TGA", Tga32(kSide, kSide, true), "tga band"},
      {"a BMP", Bmp32(kSide, kSide), "bmp band"},
      {"a DDS", Dds(kSide, kSide, nullptr), "dds band"},
      {"a DXT1 DDS", Dds(kSide, kSide, "DXT1"), "dds band"},
  };
}

// Each case runs twice. First a watch set for no stop must let the decode reach S_OK and see the
// piece at least once, so the piece name is known to exist. Then a watch stopping at the first
// sighting must get E_ABORT, see exactly one sighting and leave the file empty.
TEST(DecodeStop, EveryDecoderStopsAtABandAndHandsOutNothing) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.what);
    // The snapshot comes before the full run, and the braces destroy that run's ImageFile. Its
    // picture memory is therefore gone again before the final comparison.
    const std::size_t memory = PictureMemoryInUse();
    {
      WorkStopWatch whole;
      d3dx::ImageFile file;
      ASSERT_EQ(whole.Run([&] { return d3dx::DecodeImage(c.file.data(), c.file.size(), file); }), S_OK);
      ASSERT_GE(whole.Seen(c.piece), 1) << "the decode never looks at its stop there";
    }
    WorkStopWatch watch(c.piece, 1);
    d3dx::ImageFile file;
    EXPECT_EQ(watch.Run([&] { return d3dx::DecodeImage(c.file.data(), c.file.size(), file); }), E_ABORT);
    EXPECT_EQ(watch.Seen(c.piece), 1) << "the decode went on past its stop";
    EXPECT_TRUE(file.faces.empty());
    EXPECT_EQ(file.width, 0u);
    EXPECT_EQ(PictureMemoryInUse(), memory) << "the stopped decode left picture memory behind";
  }
}

// caps_ is filled only when the fixture got a device. Otherwise it stays zeroed, so capability
// checks on it fail.
class LoadStopTest : public d3d8test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (dev_) dev_->GetDeviceCaps(&caps_);
  }
  // A load of the file as the texture manager makes it: the full chain, managed.
  HRESULT Load(const Bytes& file, IDirect3DTexture8** out) {
    // D3DX_DEFAULT width, height and mip count ask for the full chain at the file's size, in the
    // managed pool. No colour key, source info or palette is used.
    return D3DXCreateTextureFromFileInMemoryEx(dev_, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                               D3DX_DEFAULT, 0, nullptr, nullptr, out);
  }
  D3DCAPS8 caps_{};
};

struct LoadCase {
  const char* what;
  Bytes file;
  const char* piece;
  int stopAt;
};

TEST_F(LoadStopTest, ATextureLoadStopsAtEachPieceAndLeavesNothing) {
  const std::vector<std::uint32_t> noise = Noise(kSide, kSide);
  const Bytes jpeg = fixtures::MakeJpegOf(noise, kSide, kSide);
  const Bytes tga = Tga32(kSide, kSide, false);
  // A stopAt of 2 lets the first sighting pass and stops at the second. The load has then already
  // done one mip level or one upload band when it gives up.
  const std::vector<LoadCase> cases = {
      // decoded straight into the texture's first level, the levels below filtered in place
      {"a JPEG, in its decode", jpeg, "jpeg picture band", 1},
      {"a JPEG, before its texture is made", jpeg, "picture", 1},
      {"a JPEG, between its mip levels", jpeg, "mip level", 2},
      {"a JPEG, in the upload of its first level", jpeg, "upload band", 2},
      // through a decoded picture
      {"a TGA, between its mip levels", tga, "mip level", 2},
      {"a TGA, in the upload of its first level", tga, "upload band", 2},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both counts are taken before the full run. Its texture is released inside the braces, so a
    // leak could only come from the stopped load.
    const UINT objects = D3D8LiveGLObjectCount(dev_);
    const std::size_t memory = PictureMemoryInUse();
    {
      WorkStopWatch whole;
      IDirect3DTexture8* t = nullptr;
      // The full-run texture must exist here, because Release on the next line would dereference a
      // null t.
      ASSERT_EQ(whole.Run([&] { return Load(c.file, &t); }), D3D_OK);
      ASSERT_GE(whole.Seen(c.piece), c.stopAt) << "the load has no such point";
      t->Release();
    }
    WorkStopWatch watch(c.piece, c.stopAt);
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(watch.Run([&] { return Load(c.file, &t); }), E_ABORT);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(watch.Seen(c.piece), c.stopAt) << "the load went on past its stop";
    EXPECT_EQ(D3D8LiveGLObjectCount(dev_), objects) << "the stopped load left a texture on the device";
    EXPECT_EQ(PictureMemoryInUse(), memory) << "the stopped load left picture memory behind";
  }
}

TEST_F(LoadStopTest, ACubeMapStopsBetweenItsFaces) {
  if (!(caps_.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) GTEST_SKIP() << "no cube maps";
  constexpr UINT kEdge = 256;
  // The final true marks the header as a cube map. Six faces of 256 * 256 * 4 = 262144 bytes each
  // follow, all filled with 0x44.
  Bytes file = fixtures::MakeDdsHeader(kEdge, kEdge, 1, nullptr, true);
  file.resize(file.size() + 6 * std::size_t(kEdge) * kEdge * 4, 0x44);
  const UINT objects = D3D8LiveGLObjectCount(dev_);
  // Stopping at the second face means one face was already handed to the device. The object count
  // check then shows that the face's texture was taken down again.
  WorkStopWatch watch("cube face", 2);
  IDirect3DCubeTexture8* cube = nullptr;
  EXPECT_EQ(watch.Run([&] {
              return D3DXCreateCubeTextureFromFileInMemoryEx(dev_, file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                             D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                             D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &cube);
            }),
            E_ABORT);
  EXPECT_EQ(cube, nullptr);
  EXPECT_EQ(watch.Seen("cube face"), 2);
  EXPECT_EQ(D3D8LiveGLObjectCount(dev_), objects);
}

TEST_F(LoadStopTest, ANormalMapStopsBetweenBandsOrLevelsAndUnlocksItsTexture) {
  // Each stop point gets fresh height and normal textures, so one iteration's state cannot reach
  // the next.
  for (const auto& [piece, stopAt] : std::vector<std::pair<const char*, int>>{{"normal map band", 1}, {"mip level", 1}}) {
    SCOPED_TRACE(piece);
    IDirect3DTexture8* heights = nullptr;
    IDirect3DTexture8* normals = nullptr;
    ASSERT_EQ(dev_->CreateTexture(kSide, kSide, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &heights), D3D_OK);
    // Zero levels asks for the full chain, which is 11 levels for a 1024 side (1024 down to 1).
    ASSERT_EQ(dev_->CreateTexture(kSide, kSide, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &normals), D3D_OK);
    WorkStopWatch watch(piece, stopAt);
    EXPECT_EQ(watch.Run([&] { return D3DXComputeNormalMap(normals, heights, nullptr, 0, D3DX_CHANNEL_RED, 10.0f); }),
              E_ABORT);
    EXPECT_EQ(watch.Seen(piece), stopAt);
    // every level it locked is unlocked again
    for (UINT level = 0; level < normals->GetLevelCount(); ++level) {
      D3DLOCKED_RECT lr{};
      // A read-only lock succeeding on every level shows the aborted call left none of them
      // locked.
      EXPECT_EQ(normals->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK) << "level " << level;
      normals->UnlockRect(level);
    }
    D3DLOCKED_RECT lr{};
    // The height texture is checked the same way, since the normal map reads from it.
    EXPECT_EQ(heights->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    heights->UnlockRect(0);
    normals->Release();
    heights->Release();
  }
}

}  // namespace
