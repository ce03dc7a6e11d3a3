/*
 * Exercises the D3DX image core: ARGB texels written to and read back from each surface layout,
 * row pitch and partial DXT blocks, resampling by each filter kind, mip level counts and halving,
 * matching results however a large level is split into row slices, colour keying, and normal maps
 * built from heights. Each test builds small Image values with known texels and compares exact
 * results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "d3dx/image_core.h"

namespace {

using d3dx::Image;

TEST(ImageFormat, TexelLayoutsPackAndUnpack) {
  struct Case {
    D3DFORMAT format;
    std::uint32_t argb;
    // Worked example for R5G6B5: red 0xFF keeps its top five bits, 11111, at bit 11, which gives
    // 0xF800.
    std::uint32_t stored;   // the texel's bits as the layout holds them
    std::uint32_t readBack;
  };
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 0x80123456u, 0x80123456u, 0x80123456u},
      {D3DFMT_X8R8G8B8, 0x00123456u, 0xFF123456u, 0xFF123456u},
      {D3DFMT_R8G8B8, 0x80123456u, 0x123456u, 0xFF123456u},
      {D3DFMT_R5G6B5, 0xFFFF0000u, 0xF800u, 0xFFFF0000u},
      {D3DFMT_R5G6B5, 0xFF00FF00u, 0x07E0u, 0xFF00FF00u},
      {D3DFMT_A1R5G5B5, 0x7F0000FFu, 0x001Fu, 0x000000FFu},
      {D3DFMT_A1R5G5B5, 0x80FFFFFFu, 0xFFFFu, 0xFFFFFFFFu},
      {D3DFMT_X1R5G5B5, 0x00FF0000u, 0xFC00u, 0xFFFF0000u},
      {D3DFMT_A4R4G4B4, 0x88FF0000u, 0x8F00u, 0x88FF0000u},
      {D3DFMT_X4R4G4B4, 0x00FFFFFFu, 0xFFFFu, 0xFFFFFFFFu},
      {D3DFMT_R3G3B2, 0xFFFFFF00u, 0xFCu, 0xFFFFFF00u},
      {D3DFMT_A8, 0x7F123456u, 0x7Fu, 0x7F000000u},
      {D3DFMT_L8, 0xFF808080u, 0x80u, 0xFF808080u},
      {D3DFMT_A8L8, 0x40FFFFFFu, 0x40FFu, 0x40FFFFFFu},
      {D3DFMT_V8U8, 0xFFFF0080u, 0x8100u | 0x7Fu, 0xFFFF00FFu},
      {D3DFMT_Q8W8V8U8, 0xFF80FF00u, 0x7F817F00u, 0xFF80FF00u},
  };
  for (const Case& c : cases) {
    Image one(1, 1, c.argb);
    std::uint8_t bytes[4] = {};
    ASSERT_TRUE(d3dx::WriteSurface(c.format, one, bytes, 4)) << c.format;
    std::uint32_t stored = 0;
    // Only the format's own bytes are copied, for example three for R8G8B8, so the bytes beyond
    // the texel do not enter the comparison.
    std::memcpy(&stored, bytes, d3dx::BitsPerTexel(c.format) / 8);
    EXPECT_EQ(stored, c.stored) << "format " << c.format << std::hex << " got " << stored;
    Image back;
    ASSERT_TRUE(d3dx::ReadSurface(c.format, bytes, 4, 1, 1, back));
    EXPECT_EQ(back.argb[0], c.readBack) << "format " << c.format << std::hex << " got " << back.argb[0];
  }
  Image one(1, 1);
  std::uint8_t bytes[8];
  // UYVY is a layout WriteSurface refuses, and it returns false.
  EXPECT_FALSE(d3dx::WriteSurface(D3DFMT_UYVY, one, bytes, 8));
}

TEST(ImageFormat, SurfacesHonourThePitch) {
  Image img(2, 2);
  img.argb = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  // Two rows of 16 bytes are laid out, though each row needs only 4 bytes for two R5G6B5 texels,
  // and the fill value shows any stray writes.
  std::vector<std::uint8_t> surface(2 * 16, 0xEE);
  ASSERT_TRUE(d3dx::WriteSurface(D3DFMT_R5G6B5, img, surface.data(), 16));
  EXPECT_EQ(surface[4], 0xEE);  // padding beyond the row stays untouched
  // Row 1 starts at byte 16, and its first texel is red, stored little-endian as 0xF800.
  EXPECT_EQ(surface[16] | surface[17] << 8, 0xF800);
  Image back;
  ASSERT_TRUE(d3dx::ReadSurface(D3DFMT_R5G6B5, surface.data(), 16, 2, 2, back));
  EXPECT_EQ(back.argb, img.argb);

  // DXT surfaces of a size that is not a whole number of blocks.
  Image odd(5, 3, 0xFF00FF00u);
  // 5 x 3 texels round up to 2 x 1 DXT1 blocks of 8 bytes each, so one block row of 16 bytes with
  // a pitch of 16.
  std::vector<std::uint8_t> blocks(2 * 8 * 1, 0);
  ASSERT_TRUE(d3dx::WriteSurface(D3DFMT_DXT1, odd, blocks.data(), 16));
  ASSERT_TRUE(d3dx::ReadSurface(D3DFMT_DXT1, blocks.data(), 16, 5, 3, back));
  EXPECT_EQ(back.argb, odd.argb);
}

TEST(ImageFilter, ResamplingByFilter) {
  Image src(4, 2);
  // The columns alternate black and blue (255) on both rows.
  src.argb = {0xFF000000u, 0xFF0000FFu, 0xFF000000u, 0xFF0000FFu,
              0xFF000000u, 0xFF0000FFu, 0xFF000000u, 0xFF0000FFu};
  const Image box = d3dx::Resample(src, 2, 1, d3dx::kFilterBox);
  EXPECT_EQ(box.argb, (d3dx::Texels{0xFF000080u, 0xFF000080u}));  // 127.5 rounds up
  const Image point = d3dx::Resample(src, 2, 1, d3dx::kFilterPoint);
  // Point filtering takes a single source texel for each output texel, and here each one falls on
  // a blue column.
  EXPECT_EQ(point.argb, (d3dx::Texels{0xFF0000FFu, 0xFF0000FFu}));
  const Image none = d3dx::Resample(src, 8, 2, d3dx::kFilterNone);
  EXPECT_EQ(none.at(1, 1), 0xFF0000FFu);
  EXPECT_EQ(none.at(5, 0), 0u);  // outside the picture: transparent black
  const Image grown = d3dx::Resample(Image(1, 1, 0xFF406080u), 4, 4, d3dx::kFilterTriangle);
  for (std::uint32_t t : grown.argb) EXPECT_EQ(t, 0xFF406080u);
}

TEST(ImageFilter, MipChainsHalveDownToOneTexel) {
  EXPECT_EQ(d3dx::FullMipCount(1, 1), 1u);
  // A 256-wide chain halves through 256, 128, and so on down to 1: nine levels.
  EXPECT_EQ(d3dx::FullMipCount(256, 256), 9u);
  // The larger side sets the count: 640 halves ten times to reach 1.
  EXPECT_EQ(d3dx::FullMipCount(640, 480), 10u);
  Image level(5, 1, 0xFF808080u);
  const Image next = d3dx::NextMipLevel(level, d3dx::kFilterLinear);
  // Halving rounds down, so 5 texels across become 2.
  EXPECT_EQ(next.width, 2u);
  EXPECT_EQ(next.height, 1u);
  EXPECT_EQ(next.argb[0], 0xFF808080u);
  // Exact halvings take an integer path: it must agree with the general box filter.
  for (auto [w, h] : {std::pair{4u, 2u}, std::pair{1u, 4u}, std::pair{6u, 1u}, std::pair{64u, 32u}}) {
    Image img(w, h);
    // Mixed texels, so that a difference in rounding between the two paths would show.
    for (std::uint32_t i = 0; i < img.argb.size(); ++i) img.argb[i] = 0x01030507u * (i * 37 % 61) ^ 0x80402010u;
    const Image fast = d3dx::NextMipLevel(img, d3dx::kFilterBox);
    const Image general = d3dx::Resample(img, std::max(1u, w / 2), std::max(1u, h / 2), d3dx::kFilterBox);
    EXPECT_EQ(fast.argb, general.argb) << w << " x " << h;
  }
  EXPECT_TRUE(d3dx::FilterValid(d3dx::kFilterTriangle | 0x80000 | 0x70000));
  EXPECT_FALSE(d3dx::FilterValid(0));
  EXPECT_FALSE(d3dx::FilterValid(6));
}

TEST(ImageFilter, LargeLevelsGiveTheSameResultWhateverTheSplit) {
  // Levels this large are shared out over threads; the result must not depend on it.
  auto noise = [](Image& img) {
    std::uint32_t x = 12345;
    for (std::uint32_t& t : img.argb) t = x = x * 1664525u + 1013904223u;
  };
  Image img(4096, 2048);
  noise(img);
  const Image whole = d3dx::NextMipLevel(img, d3dx::kFilterBox);
  Image sliced(2048, 1024);
  // Each call halves 32 source rows into 16 destination rows with the source and destination
  // pitches given in bytes; 64 calls cover the level.
  for (std::uint32_t y = 0; y < 2048; y += 32)  // slices too small to be split
    ASSERT_TRUE(d3dx::HalveRows(reinterpret_cast<const std::uint8_t*>(&img.at(0, y)), 4096 * 4, 4096, 32,
                                reinterpret_cast<std::uint8_t*>(&sliced.at(0, y / 2)), 2048 * 4, d3dx::kFilterBox));
  EXPECT_TRUE(whole.argb == sliced.argb);
  // Normals wrap round the edges: heights turned round by some rows give the normals turned
  // round alike, wherever the rows are split.
  Image heights(2048, 1024), turned(2048, 1024);
  noise(heights);
  for (std::uint32_t y = 0; y < 1024; ++y)
    for (std::uint32_t x = 0; x < 2048; ++x) turned.at(x, y) = heights.at(x, (y + 300) % 1024);
  const Image a = d3dx::ComputeNormalMap(heights, 0, 1, 10.0f), b = d3dx::ComputeNormalMap(turned, 0, 1, 10.0f);
  int wrong = 0;
  for (std::uint32_t y = 0; y < 1024; ++y)
    for (std::uint32_t x = 0; x < 2048; ++x)
      if (b.at(x, y) != a.at(x, (y + 300) % 1024) && wrong++ < 3) ADD_FAILURE() << "normal at " << x << "," << y;
}

TEST(ImageFilter, ColourKeyClearsOnlyMatchingTexels) {
  Image img(2, 1);
  img.argb = {0xFFFF00FFu, 0xFFFF00FEu};
  d3dx::ApplyColorKey(img, 0xFFFF00FFu);
  EXPECT_EQ(img.argb[0], 0u);
  // The key must match exactly: this texel differs only in the lowest blue bit and is kept.
  EXPECT_EQ(img.argb[1], 0xFFFF00FEu);
}

TEST(ImageFilter, NormalMapOfFlatAndSlopedHeights) {
  const Image flat = d3dx::ComputeNormalMap(Image(4, 4, 0xFF808080u), 0, 1, 10.0f);
  // Uniform heights give an upright normal: x and y at the midpoint 0x80 and z at full 0xFF.
  for (std::uint32_t t : flat.argb) EXPECT_EQ(t, 0xFF8080FFu);
  // Red rises to the right: the normal leans to -x (red below the middle), not in y.
  Image ramp(4, 3);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 4; ++x) ramp.at(x, y) = 0xFF000000u | (x * 60) << 16;
  const Image n = d3dx::ComputeNormalMap(ramp, 0x10000 | 0x20000, 1, 1.0f);
  const std::uint32_t centre = n.at(1, 1);
  EXPECT_LT((centre >> 16) & 0xFF, 128u);
  EXPECT_EQ((centre >> 8) & 0xFF, 128u);
  const Image inverted = d3dx::ComputeNormalMap(ramp, 0x10000 | 0x20000 | 0x80000, 1, 1.0f);
  // Adding 0x80000 to the flags puts the same texel's red above 128.
  EXPECT_GT((inverted.at(1, 1) >> 16) & 0xFF, 128u);
}

}  // namespace
