#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <zlib.h>

#include "d3dx/image_core.h"
#include "image_fixtures.h"
#include "test_time.h"

namespace {

using d3dx::ImageFile;
using fixtures::Bytes;

ImageFile Decode(const Bytes& b) {
  ImageFile f;
  EXPECT_EQ(d3dx::DecodeImage(b.data(), b.size(), f), S_OK);
  return f;
}

void ExpectPicture(const ImageFile& f, const std::vector<std::uint32_t>& want, const std::string& what) {
  ASSERT_EQ(f.faces.size(), 1u) << what;
  const d3dx::Image& img = f.faces[0][0];
  ASSERT_EQ(img.width, fixtures::kPicW) << what;
  ASSERT_EQ(img.height, fixtures::kPicH) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(img.argb[i], want[i]) << what << " texel " << i << std::hex << " got " << img.argb[i];
}

TEST(ImageBmp, EveryDepthAndRowOrderGivesTheSameTexels) {
  using fixtures::BmpSpec;
  const auto& pic = fixtures::Picture();
  std::vector<std::uint32_t> alphaPic = pic;
  alphaPic[1] = 0x8000FF00u;
  alphaPic[3] = 0x00FFFFFFu;
  const std::vector<std::uint32_t> oneBit = {fixtures::kBlack, fixtures::kWhite, fixtures::kBlack,
                                             fixtures::kWhite, fixtures::kBlack, fixtures::kWhite};
  struct Case {
    const char* name;
    BmpSpec spec;
    D3DFORMAT format;
    const std::vector<std::uint32_t>* want;
  };
  const Case cases[] = {
      {"1 bit", {1}, D3DFMT_P8, &oneBit},
      {"4 bits", {4}, D3DFMT_P8, &pic},
      {"8 bits", {8}, D3DFMT_P8, &pic},
      {"8 bits top-down", {8, true}, D3DFMT_P8, &pic},
      {"16 bits 5-5-5", {16}, D3DFMT_X1R5G5B5, &pic},
      {"16 bits 5-6-5 bitfields", {16, false, true, {0xF800, 0x7E0, 0x1F, 0}}, D3DFMT_R5G6B5, &pic},
      {"24 bits", {24}, D3DFMT_R8G8B8, &pic},
      {"24 bits top-down", {24, true}, D3DFMT_R8G8B8, &pic},
      {"32 bits", {32}, D3DFMT_X8R8G8B8, &pic},
      {"32 bits bitfields, V4 header with alpha",
       {32, true, true, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 108, &alphaPic}, D3DFMT_A8R8G8B8, &alphaPic},
      // What common converters write for 32 bits with alpha: a bottom-up V5 header with masks.
      {"32 bits bitfields, V5 header with alpha",
       {32, false, true, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 124, &alphaPic}, D3DFMT_A8R8G8B8, &alphaPic},
      {"32 bits bitfields, V3 header", {32, false, true, {0xFF0000, 0xFF00, 0xFF, 0}}, D3DFMT_X8R8G8B8, &pic},
      {"32 bits, V5 header without masks", {32, false, false, {}, 124}, D3DFMT_X8R8G8B8, &pic},
      {"32 bits, V5 header, alpha mask in the low byte",
       {32, false, true, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, 124, &alphaPic}, D3DFMT_A8R8G8B8, &alphaPic},
      {"24 bits, V5 header", {24, false, false, {}, 124}, D3DFMT_R8G8B8, &pic},
      {"16 bits 5-5-5 bitfields", {16, false, true, {0x7C00, 0x3E0, 0x1F, 0}}, D3DFMT_X1R5G5B5, &pic},
      {"16 bits 5-6-5, V5 header", {16, true, true, {0xF800, 0x7E0, 0x1F, 0}, 124}, D3DFMT_R5G6B5, &pic},
  };
  for (const Case& c : cases) {
    const ImageFile f = Decode(fixtures::MakeBmp(c.spec));
    EXPECT_EQ(f.format, c.format) << c.name;
    EXPECT_EQ(f.kind, d3dx::FileKind::Bmp) << c.name;
    ExpectPicture(f, *c.want, c.name);
  }
}

TEST(ImageBmp, LyingOrTruncatedFilesAreRefused) {
  Bytes huge = fixtures::MakeBmp({24});
  fixtures::Put32(huge, 18, 100000);
  fixtures::Put32(huge, 22, 100000);
  Bytes tall = fixtures::MakeBmp({8});
  fixtures::Put32(tall, 22, 4000);  // within the size limits, but the rows are not in the file
  Bytes cut = fixtures::MakeBmp({24});
  cut.resize(cut.size() - 5);
  Bytes badOffset = fixtures::MakeBmp({32});
  fixtures::Put32(badOffset, 10, 0xFFFFFFF0u);
  Bytes rle = fixtures::MakeBmp({8});
  fixtures::Put32(rle, 30, 1);  // BI_RLE8
  Bytes headerOnly = fixtures::MakeBmp({24});
  headerOnly.resize(20);
  for (const Bytes* b : {&huge, &tall, &cut, &badOffset, &rle, &headerOnly}) {
    ImageFile f;
    EXPECT_EQ(d3dx::DecodeImage(b->data(), b->size(), f), D3DXERR_INVALIDDATA);
  }
}

TEST(ImageTga, UncompressedAndRunLengthFilesGiveTheSameTexels) {
  const auto& pic = fixtures::Picture();
  struct Case {
    int bits;
    bool rle, topDown;
    D3DFORMAT format;
  };
  for (const Case& c : {Case{24, false, false, D3DFMT_R8G8B8}, Case{32, false, true, D3DFMT_A8R8G8B8},
                        Case{16, false, false, D3DFMT_A1R5G5B5}, Case{8, false, false, D3DFMT_P8},
                        Case{24, true, true, D3DFMT_R8G8B8}, Case{32, true, false, D3DFMT_A8R8G8B8},
                        Case{8, true, true, D3DFMT_P8}}) {
    const std::string name = std::to_string(c.bits) + (c.rle ? " rle" : "") + (c.topDown ? " top-down" : "");
    const ImageFile f = Decode(fixtures::MakeTga(c.bits, c.rle, c.topDown));
    EXPECT_EQ(f.format, c.format) << name;
    ExpectPicture(f, pic, name);
  }
}

TEST(ImageTga, RepeatPacketsAndGreyAndBrokenRuns) {
  // 4 x 1 grey, run-length: one repeat packet of four texels of 0x40.
  Bytes grey(18, 0);
  grey[2] = 11;
  fixtures::Put16(grey, 12, 4);
  fixtures::Put16(grey, 14, 1);
  grey[16] = 8;
  grey.insert(grey.end(), {0x83, 0x40});
  const ImageFile f = Decode(grey);
  EXPECT_EQ(f.format, D3DFMT_L8);
  ASSERT_EQ(f.faces[0][0].argb.size(), 4u);
  for (std::uint32_t t : f.faces[0][0].argb) EXPECT_EQ(t, 0xFF404040u);

  Bytes overrun = grey;
  overrun[18] = 0x84;  // a run of five into a picture of four
  Bytes cut = fixtures::MakeTga(24, false, false);
  cut.resize(cut.size() - 1);
  Bytes cutRle = fixtures::MakeTga(32, true, false);
  cutRle.resize(cutRle.size() - 2);
  Bytes badType = fixtures::MakeTga(24, false, false);
  badType[2] = 5;
  for (const Bytes* b : {&overrun, &cut, &cutRle, &badType}) {
    ImageFile g;
    EXPECT_EQ(d3dx::DecodeImage(b->data(), b->size(), g), D3DXERR_INVALIDDATA);
  }
}

// A 4 x 4 DXT1 block: red and blue end points, indices 0, 1, 2, 3 along every row.
Bytes Dxt1Block(std::uint16_t c0, std::uint16_t c1) {
  Bytes b(8, 0);
  fixtures::Put16(b, 0, c0);
  fixtures::Put16(b, 2, c1);
  fixtures::Put32(b, 4, 0xE4E4E4E4u);  // 0b11100100 per row: texels 0..3 use indices 0..3
  return b;
}

TEST(ImageDxt, BlocksDecodeToTheirKnownColours) {
  std::uint32_t out[16];
  const Bytes four = Dxt1Block(0xF800, 0x001F);  // c0 > c1: four colours
  d3dx::DecodeDxtBlock(D3DFMT_DXT1, four.data(), out);
  EXPECT_EQ(out[0], 0xFFFF0000u);
  EXPECT_EQ(out[1], 0xFF0000FFu);
  EXPECT_EQ(out[2], 0xFFAA0055u);  // 2/3 red + 1/3 blue
  EXPECT_EQ(out[3], 0xFF5500AAu);
  EXPECT_EQ(out[15], 0xFF5500AAu);

  const Bytes three = Dxt1Block(0x001F, 0xF800);  // c0 <= c1: three colours and transparent black
  d3dx::DecodeDxtBlock(D3DFMT_DXT1, three.data(), out);
  EXPECT_EQ(out[2], 0xFF7F007Fu);
  EXPECT_EQ(out[3], 0x00000000u);

  // DXT3: explicit 4-bit alpha 0..15 across the block, colour block white/black.
  Bytes dxt3(8, 0);
  for (int i = 0; i < 8; ++i) dxt3[i] = std::uint8_t((2 * i) | ((2 * i + 1) << 4));
  Bytes color = Dxt1Block(0xFFFF, 0x0000);
  dxt3.insert(dxt3.end(), color.begin(), color.end());
  d3dx::DecodeDxtBlock(D3DFMT_DXT3, dxt3.data(), out);
  EXPECT_EQ(out[0], 0x00FFFFFFu);
  EXPECT_EQ(out[1] >> 24, 17u);
  EXPECT_EQ(out[15] >> 24, 255u);
  EXPECT_EQ(out[1] & 0xFFFFFF, 0u);

  // DXT5: alpha end points 255 and 0 in eight-step mode; index 2 = (6*255 + 0)/7.
  Bytes dxt5 = {255, 0, 0, 0, 0, 0, 0, 0};
  dxt5[2] = 0x02 | (0x01 << 3);  // texel 0 index 2, texel 1 index 1 (the second end point)
  dxt5.insert(dxt5.end(), color.begin(), color.end());
  d3dx::DecodeDxtBlock(D3DFMT_DXT5, dxt5.data(), out);
  EXPECT_EQ(out[0] >> 24, 6u * 255 / 7);
  EXPECT_EQ(out[1] >> 24, 0u);
  EXPECT_EQ(out[2] >> 24, 255u);
}

TEST(ImageDxt, EncodedBlocksDecodeBackToTwoColourPictures) {
  std::uint32_t in[16], out[16];
  std::uint8_t block[16];
  for (int i = 0; i < 16; ++i) in[i] = (i % 3) ? 0xFFFF0000u : 0xFF00FF00u;
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    d3dx::EncodeDxtBlock(f, in, block);
    d3dx::DecodeDxtBlock(f, block, out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], in[i]) << f << " texel " << i;
  }
  in[5] = 0;  // DXT1 keeps a transparent texel through its three-colour mode
  d3dx::EncodeDxtBlock(D3DFMT_DXT1, in, block);
  d3dx::DecodeDxtBlock(D3DFMT_DXT1, block, out);
  EXPECT_EQ(out[5], 0u);
  EXPECT_EQ(out[0], 0xFF00FF00u);
}

TEST(ImageDds, CompressedFileWithMipChainKeepsBlocksAndLevels) {
  Bytes b = fixtures::MakeDdsHeader(8, 4, 4, "DXT1");
  // Level 0: two blocks (8 x 4); levels 1 (4 x 2), 2 (2 x 1), 3 (1 x 1): one block each.
  for (int i = 0; i < 5; ++i) {
    const Bytes blk = Dxt1Block(i == 1 ? 0x07E0 : 0xF800, 0x001F);
    b.insert(b.end(), blk.begin(), blk.end());
  }
  const ImageFile f = Decode(b);
  EXPECT_EQ(f.format, D3DFMT_DXT1);
  EXPECT_EQ(f.mipLevels, 4u);
  ASSERT_EQ(f.faces[0].size(), 4u);
  EXPECT_EQ(f.faces[0][0].at(0, 0), 0xFFFF0000u);
  EXPECT_EQ(f.faces[0][0].at(4, 0), 0xFF00FF00u);  // second block
  EXPECT_EQ(f.faces[0][2].width, 2u);
  EXPECT_EQ(f.faces[0][2].height, 1u);
  EXPECT_EQ(f.faces[0][3].at(0, 0), 0xFFFF0000u);
  ASSERT_EQ(f.blocks[0].size(), 4u);
  EXPECT_EQ(f.blocks[0][0].size(), 16u);

  Bytes cut = b;
  cut.resize(cut.size() - 1);
  ImageFile g;
  EXPECT_EQ(d3dx::DecodeImage(cut.data(), cut.size(), g), D3DXERR_INVALIDDATA);
  Bytes huge = b;
  fixtures::Put32(huge, 16, 0x7FFFFFFF);
  EXPECT_EQ(d3dx::DecodeImage(huge.data(), huge.size(), g), D3DXERR_INVALIDDATA);
}

TEST(ImageDds, UncompressedCubeMapHasSixFaces) {
  Bytes b = fixtures::MakeDdsHeader(2, 2, 1, nullptr, true);
  for (std::uint32_t face = 0; face < 6; ++face)
    for (int t = 0; t < 4; ++t) {
      const std::size_t at = b.size();
      fixtures::Put32(b, at, 0x80000000u | (face * 40));
    }
  const ImageFile f = Decode(b);
  EXPECT_TRUE(f.cube);
  EXPECT_EQ(f.format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(f.faces.size(), 6u);
  for (std::uint32_t face = 0; face < 6; ++face) EXPECT_EQ(f.faces[face][0].at(1, 1), 0x80000000u | (face * 40));
  Bytes cut = b;
  cut.resize(cut.size() - 4);  // the -Z face is one texel short
  ImageFile g;
  EXPECT_EQ(d3dx::DecodeImage(cut.data(), cut.size(), g), D3DXERR_INVALIDDATA);
}

// The fixture picture as PNG samples: grey takes the green channel; 16-bit samples repeat the byte.
std::vector<std::uint16_t> PngSamples(const std::vector<std::uint32_t>& argb, int colorType, int depth) {
  std::vector<std::uint16_t> out;
  const std::uint32_t scale = depth == 16 ? 257 : 1;
  for (std::uint32_t c : argb) {
    const std::uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (colorType & PNG_COLOR_MASK_COLOR) {
      out.insert(out.end(), {std::uint16_t(r * scale), std::uint16_t(g * scale), std::uint16_t(b * scale)});
    } else {
      out.push_back(std::uint16_t(depth < 8 ? g >> (8 - depth) : g * scale));
    }
    if (colorType & PNG_COLOR_MASK_ALPHA) out.push_back(std::uint16_t(a * scale));
  }
  return out;
}

TEST(ImagePng, EveryColourTypeAndDepthGivesItsTexels) {
  const auto& pic = fixtures::Picture();
  // Mid-range colours too, where reading 16-bit samples as linear light would shift them.
  const std::vector<std::uint32_t> mids = {0xFF804020u, 0xFF2060A0u, 0xFFC0E010u,
                                           0xFF102030u, 0xFF7F7F7Fu, 0xFFF0F0F0u};
  std::vector<std::uint32_t> alphaPic = pic;
  alphaPic[1] = 0x8000FF00u;
  alphaPic[3] = 0x00FFFFFFu;
  std::vector<std::uint32_t> alphaMids = mids;
  alphaMids[1] = 0x802060A0u;
  alphaMids[3] = 0x00102030u;
  // Greys that a 4-bit file holds exactly (multiples of 17).
  const std::vector<std::uint32_t> greys = {0xFF000000u, 0xFF444444u, 0xFF888888u,
                                            0xFFCCCCCCu, 0xFFFFFFFFu, 0xFF222222u};
  std::vector<std::uint32_t> greyAlpha = greys;
  greyAlpha[1] = 0x80444444u;
  greyAlpha[3] = 0x00CCCCCCu;
  std::vector<png_color> palette;
  for (std::uint32_t c : pic) palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
  const std::vector<std::uint16_t> indices = {0, 1, 2, 3, 4, 5};
  std::vector<std::uint32_t> keyed = pic;
  keyed[2] &= 0xFFFFFF;  // the blue texel matches the tRNS key
  std::vector<std::uint32_t> greyKeyed = greys;
  greyKeyed[2] &= 0xFFFFFF;

  using fixtures::PngSpec;
  auto spec = [](int type, int depth, std::vector<std::uint16_t> samples) {
    PngSpec s;
    s.colorType = type;
    s.depth = depth;
    s.width = fixtures::kPicW;
    s.height = fixtures::kPicH;
    s.samples = std::move(samples);
    return s;
  };
  struct Case {
    const char* name;
    PngSpec spec;
    D3DFORMAT format;
    std::vector<std::uint32_t> want;
  };
  std::vector<Case> cases = {
      {"rgb 8", spec(PNG_COLOR_TYPE_RGB, 8, PngSamples(pic, PNG_COLOR_TYPE_RGB, 8)), D3DFMT_X8R8G8B8, pic},
      {"rgb 16", spec(PNG_COLOR_TYPE_RGB, 16, PngSamples(mids, PNG_COLOR_TYPE_RGB, 16)), D3DFMT_X8R8G8B8, mids},
      {"rgba 8", spec(PNG_COLOR_TYPE_RGBA, 8, PngSamples(alphaMids, PNG_COLOR_TYPE_RGBA, 8)), D3DFMT_A8R8G8B8,
       alphaMids},
      {"rgba 16", spec(PNG_COLOR_TYPE_RGBA, 16, PngSamples(alphaMids, PNG_COLOR_TYPE_RGBA, 16)), D3DFMT_A8R8G8B8,
       alphaMids},
      {"grey 4", spec(PNG_COLOR_TYPE_GRAY, 4, PngSamples(greys, PNG_COLOR_TYPE_GRAY, 4)), D3DFMT_X8R8G8B8, greys},
      {"grey 8", spec(PNG_COLOR_TYPE_GRAY, 8, PngSamples(greys, PNG_COLOR_TYPE_GRAY, 8)), D3DFMT_X8R8G8B8, greys},
      {"grey 16", spec(PNG_COLOR_TYPE_GRAY, 16, PngSamples(greys, PNG_COLOR_TYPE_GRAY, 16)), D3DFMT_X8R8G8B8, greys},
      {"grey and alpha 8", spec(PNG_COLOR_TYPE_GA, 8, PngSamples(greyAlpha, PNG_COLOR_TYPE_GA, 8)), D3DFMT_A8R8G8B8,
       greyAlpha},
      {"grey and alpha 16", spec(PNG_COLOR_TYPE_GA, 16, PngSamples(greyAlpha, PNG_COLOR_TYPE_GA, 16)),
       D3DFMT_A8R8G8B8, greyAlpha},
      {"palette 8", spec(PNG_COLOR_TYPE_PALETTE, 8, indices), D3DFMT_X8R8G8B8, pic},
      {"palette 4 with alphas", spec(PNG_COLOR_TYPE_PALETTE, 4, indices), D3DFMT_A8R8G8B8, alphaPic},
      {"rgb 8 interlaced", spec(PNG_COLOR_TYPE_RGB, 8, PngSamples(pic, PNG_COLOR_TYPE_RGB, 8)), D3DFMT_X8R8G8B8, pic},
      {"rgb 16 with a colour key", spec(PNG_COLOR_TYPE_RGB, 16, PngSamples(pic, PNG_COLOR_TYPE_RGB, 16)),
       D3DFMT_A8R8G8B8, keyed},
      {"grey 8 with a key", spec(PNG_COLOR_TYPE_GRAY, 8, PngSamples(greys, PNG_COLOR_TYPE_GRAY, 8)), D3DFMT_A8R8G8B8,
       greyKeyed},
  };
  cases[9].spec.palette = palette;
  cases[10].spec.palette = palette;
  cases[10].spec.trns = {0xFF, 0x80, 0xFF, 0x00};  // entries past the list stay opaque
  cases[11].spec.interlaced = true;
  cases[12].spec.trns = {0, 0, 0xFF * 257};
  cases[13].spec.trns = {0x88};
  for (const Case& c : cases) {
    const Bytes file = fixtures::MakePngOf(c.spec);
    ASSERT_FALSE(file.empty()) << c.name;
    const ImageFile f = Decode(file);
    EXPECT_EQ(f.kind, d3dx::FileKind::Png) << c.name;
    EXPECT_EQ(f.format, c.format) << c.name;
    ExpectPicture(f, c.want, c.name);
  }
}

TEST(ImagePng, CutOrDamagedFilesAreRefused) {
  const Bytes good = fixtures::MakePng(fixtures::Picture(), 3, 2, false);
  Bytes cut = good;
  cut.resize(cut.size() / 2);
  Bytes badCrc = good;
  badCrc[good.size() - 13] ^= 0x55;  // inside the last data chunk's check sum
  for (const Bytes* b : {&cut, &badCrc}) {
    ImageFile g;
    EXPECT_EQ(d3dx::DecodeImage(b->data(), b->size(), g), D3DXERR_INVALIDDATA);
  }
}

TEST(ImageJpeg, FlatColourDecodesCloseToItsColour) {
  const Bytes jpg = fixtures::MakeJpeg(0x3060C0, 16, 8);
  const ImageFile f = Decode(jpg);
  EXPECT_EQ(f.kind, d3dx::FileKind::Jpg);
  EXPECT_EQ(f.format, D3DFMT_X8R8G8B8);
  ASSERT_EQ(f.faces[0][0].width, 16u);
  ASSERT_EQ(f.faces[0][0].height, 8u);
  for (std::uint32_t t : f.faces[0][0].argb) {
    EXPECT_EQ(t >> 24, 0xFFu);
    EXPECT_NEAR(int((t >> 16) & 0xFF), 0x30, 3);
    EXPECT_NEAR(int((t >> 8) & 0xFF), 0x60, 3);
    EXPECT_NEAR(int(t & 0xFF), 0xC0, 3);
  }
  Bytes cut = jpg;
  cut.resize(cut.size() * 2 / 3);
  ImageFile g;
  EXPECT_EQ(d3dx::DecodeImage(cut.data(), cut.size(), g), D3DXERR_INVALIDDATA);
  Bytes header = jpg;
  header.resize(40);
  EXPECT_EQ(d3dx::DecodeImage(header.data(), header.size(), g), D3DXERR_INVALIDDATA);
}

// The file up to its scan header and a few bytes of data, then the end marker it had.
Bytes CutKeepingTheEndMarker(const Bytes& jpg, std::size_t dataBytes) {
  std::size_t at = 2;
  while (at + 4 <= jpg.size() && !(jpg[at] == 0xFF && jpg[at + 1] == 0xDA)) at += 2 + (jpg[at + 2] << 8 | jpg[at + 3]);
  at += 2 + (jpg[at + 2] << 8 | jpg[at + 3]);
  Bytes cut(jpg.begin(), jpg.begin() + static_cast<std::ptrdiff_t>(std::min(at + dataBytes, jpg.size() - 2)));
  cut.push_back(0xFF);
  cut.push_back(0xD9);
  return cut;
}

// The JPEG with its frame header stating another size.
Bytes StatingSize(Bytes jpg, std::uint32_t width, std::uint32_t height) {
  for (std::size_t i = 2; i + 8 < jpg.size(); ++i) {
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
      jpg[i + 5] = std::uint8_t(height >> 8), jpg[i + 6] = std::uint8_t(height);
      jpg[i + 7] = std::uint8_t(width >> 8), jpg[i + 8] = std::uint8_t(width);
      break;
    }
  }
  return jpg;
}

std::size_t EndMarkerAt(const Bytes& jpg) { return jpg.size() - 2; }

std::size_t ScanHeaderAt(const Bytes& jpg) {
  std::size_t at = 2;
  while (at + 4 <= jpg.size() && !(jpg[at] == 0xFF && jpg[at + 1] == 0xDA)) at += 2 + (jpg[at + 2] << 8 | jpg[at + 3]);
  return at;
}

// About 150 KB that the reader skips: comment segments before the scan, or fill bytes before the
// end marker. Either used to pass for coded data.
Bytes PaddedWithComments(const Bytes& jpg) {
  Bytes out(jpg.begin(), jpg.begin() + std::ptrdiff_t(ScanHeaderAt(jpg)));
  for (int i = 0; i < 3; ++i) {
    out.insert(out.end(), {0xFF, 0xFE, 0xC3, 0x50});  // 50,000 bytes
    out.insert(out.end(), 50000 - 2, std::uint8_t('v'));
  }
  out.insert(out.end(), jpg.begin() + std::ptrdiff_t(ScanHeaderAt(jpg)), jpg.end());
  return out;
}

Bytes PaddedWithFillBytes(const Bytes& jpg) {
  Bytes out = jpg;
  out.insert(out.begin() + std::ptrdiff_t(EndMarkerAt(jpg)), 150000, 0xFF);
  return out;
}

// In a child process whose address space leaves about 96 MB free: the padded files stating
// 8192 x 8192 (a 256 MB picture) are refused, and a real 2048 x 2048 file still loads.
// With headerRefuses, the header alone tells the lie.
void DecodeUnderAddressLimit(const std::vector<Bytes>& padded, const Bytes& large, bool headerRefuses = true) {
  ::alarm(velmHangGuardSeconds());  // a hang fails the test instead of holding up the run
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (!statm || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(10);
  std::fclose(statm);
  const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(96) << 20);
  const rlimit r{limit, limit};
  if (::setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(11);
  for (const Bytes& b : padded) {
    ImageFile f;
    if (headerRefuses && d3dx::DecodeImage(b.data(), b.size(), f, true) != D3DXERR_INVALIDDATA) std::_Exit(12);
    if (d3dx::DecodeImage(b.data(), b.size(), f) != D3DXERR_INVALIDDATA) std::_Exit(13);
  }
  ImageFile f;
  if (d3dx::DecodeImage(large.data(), large.size(), f) != S_OK || f.faces.empty() || f.faces[0][0].width != 2048)
    std::_Exit(14);
  std::_Exit(0);
}

TEST(ImageJpeg, PaddingOutsideTheScanDoesNotPassForPictureData) {
  const Bytes small = fixtures::MakeJpeg(0x3060C0, 64, 64);
  const Bytes lying = StatingSize(small, 8192, 8192);
  const std::vector<Bytes> padded = {PaddedWithComments(lying), PaddedWithFillBytes(lying)};
  for (const Bytes& b : padded) ASSERT_GT(b.size(), 150000u);
  // The same padding around a file that states its true size is harmless; flat pictures, whose
  // scans are the smallest for their size, still load however their scans are laid out.
  for (const Bytes& b : {PaddedWithComments(small), PaddedWithFillBytes(small),
                         fixtures::MakeJpeg(0x3060C0, 1024, 1024, true), fixtures::MakeJpeg(0x3060C0, 1024, 1024, false, 1)}) {
    const ImageFile f = Decode(b);
    ASSERT_EQ(f.faces.size(), 1u);
    EXPECT_NEAR(int(f.faces[0][0].at(63, 63) & 0xFF), 0xC0, 3);
  }
  const Bytes large = fixtures::MakeJpeg(0x804020, 2048, 2048);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DecodeUnderAddressLimit(padded, large), ::testing::ExitedWithCode(0), "");
}

TEST(ImageJpeg, CutShortFilesThatKeepTheirEndMarkerAreRefused) {
  // A picture cut in its data would come out grey below the cut.
  Bytes cut = CutKeepingTheEndMarker(fixtures::MakeJpeg(0x3060C0, 64, 64), 20);
  ImageFile f;
  EXPECT_EQ(d3dx::DecodeImage(cut.data(), cut.size(), f), D3DXERR_INVALIDDATA);

  // A few hundred bytes stating 8192 x 8192 pixels cannot hold them: refused from the header,
  // before a picture is allocated.
  Bytes huge = fixtures::MakeJpeg(0x3060C0, 64, 64);
  for (std::size_t i = 2; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0x20, huge[i + 6] = 0x00;  // height
      huge[i + 7] = 0x20, huge[i + 8] = 0x00;  // width
      break;
    }
  }
  huge = CutKeepingTheEndMarker(huge, 40);
  ASSERT_LT(huge.size(), 1024u);
  EXPECT_EQ(d3dx::DecodeImage(huge.data(), huge.size(), f, true), D3DXERR_INVALIDDATA);
  EXPECT_EQ(d3dx::DecodeImage(huge.data(), huge.size(), f), D3DXERR_INVALIDDATA);
}

// A PNG chunk with its check sum.
void AppendPngChunk(Bytes& png, const char* type, const Bytes& data) {
  const std::uint32_t length = std::uint32_t(data.size());
  png.insert(png.end(), {std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8),
                         std::uint8_t(length)});
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  const std::uint32_t crc = std::uint32_t(::crc32(0, typed.data(), uInt(typed.size())));
  png.insert(png.end(), typed.begin(), typed.end());
  png.insert(png.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
}

// About 150 KB stating an 8192 x 8192 RGBA picture: a text chunk of padding, then 100 bytes of
// compressed rows (a zlib stream of the first rows, cut).
Bytes LyingPng() {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendPngChunk(png, "IHDR", {0, 0, 0x20, 0, 0, 0, 0x20, 0, 8, 6, 0, 0, 0});
  Bytes text(std::begin("Comment"), std::end("Comment"));  // keyword and its zero
  text.insert(text.end(), 150000, 'v');
  AppendPngChunk(png, "tEXt", text);
  Bytes rows(std::size_t(8192 * 4 + 1) * 4, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = std::uint8_t(i * 7);
  uLongf packedSize = compressBound(uLong(rows.size()));
  Bytes packed(packedSize);
  ::compress(packed.data(), &packedSize, rows.data(), uLong(rows.size()));
  packed.resize(100);
  AppendPngChunk(png, "IDAT", packed);
  AppendPngChunk(png, "IEND", {});
  return png;
}

// About 150 KB stating 8192 x 8192 pixels whose scan is noise: bytes enough for the stated size
// by their count, but no picture's coded data.
Bytes LyingJpeg() {
  const Bytes small = StatingSize(fixtures::MakeJpeg(0x3060C0, 64, 64), 8192, 8192);
  const std::size_t scan = ScanHeaderAt(small);
  const std::size_t data = scan + 2 + std::size_t(small[scan + 2] << 8 | small[scan + 3]);
  Bytes out(small.begin(), small.begin() + std::ptrdiff_t(data));
  std::uint32_t noise = 12345;
  for (int i = 0; i < 150000; ++i) {
    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
    out.push_back(std::uint8_t(noise) == 0xFF ? 0x7F : std::uint8_t(noise));  // no markers in the data
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

TEST(ImageDecode, PicturesWhoseDataCannotFillTheirStatedSizeAreRefusedBeforeTheyAreAllocated) {
  const Bytes png = LyingPng(), jpeg = LyingJpeg();
  for (const Bytes* b : {&png, &jpeg}) {
    ASSERT_GT(b->size(), 150000u);
    ImageFile f;
    EXPECT_EQ(d3dx::DecodeImage(b->data(), b->size(), f), D3DXERR_INVALIDDATA);
  }
  // A flat picture compresses close to deflate's best: the bound must still let it through.
  const std::uint32_t side = 2048;
  const Bytes flat = fixtures::MakePng(std::vector<std::uint32_t>(std::size_t(side) * side, 0xFF204060u), side, side,
                                       false);
  ASSERT_LT(flat.size() * 200, std::size_t(side) * side * 3);
  const ImageFile f = Decode(flat);
  ASSERT_EQ(f.faces.size(), 1u);
  EXPECT_EQ(f.faces[0][0].at(side - 1, side - 1), 0xFF204060u);
  const Bytes large = fixtures::MakeJpeg(0x804020, 2048, 2048);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
#endif
  // Under an address space of what the process holds (the files included) and 96 MB more, far
  // less than the 256 MB picture they state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The JPEG's header is sound; only its scan lies.
  EXPECT_EXIT(DecodeUnderAddressLimit({png, jpeg}, large, false), ::testing::ExitedWithCode(0), "");
}

TEST(ImageDecode, InfoOnlyReadsTheHeaderWithoutTexels) {
  const Bytes b = fixtures::MakeBmp({24});
  ImageFile f;
  ASSERT_EQ(d3dx::DecodeImage(b.data(), b.size(), f, true), S_OK);
  EXPECT_EQ(f.width, 3u);
  EXPECT_EQ(f.height, 2u);
  EXPECT_TRUE(f.faces.empty());
  const Bytes junk = {1, 2, 3};
  EXPECT_EQ(d3dx::DecodeImage(junk.data(), junk.size(), f), D3DXERR_INVALIDDATA);
}

}  // namespace
