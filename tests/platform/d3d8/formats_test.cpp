// Pieces without a device: shader blobs, DXT decoding and 16-bit conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3d8/Formats.h"
#include "d3d8/ShaderGen.h"
#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

using namespace velmora::d3d8;

TEST(ShaderBlob, SplitsVersionAndBodyAndRefusesBadBlobs) {
  const auto blob = ShaderBlob(D3DVS_VERSION(1, 1), "void main() {}");
  DWORD version = 0;
  std::string body;
  std::size_t bytes = 0;
  ASSERT_TRUE(ParseShaderBlob(blob.data(), blob.size() * 4, false, &version, &body, &bytes));
  EXPECT_EQ(version, static_cast<DWORD>(D3DVS_VERSION(1, 1)));
  EXPECT_EQ(body, "void main() {}");
  EXPECT_EQ(bytes, blob.size() * 4);  // version, 14 characters, NUL, padding to 20
  EXPECT_FALSE(ParseShaderBlob(blob.data(), blob.size() * 4, true, nullptr, nullptr, nullptr));  // not a pixel shader
  // No NUL within the bytes given: refused rather than read on.
  std::vector<DWORD> open = {D3DPS_VERSION(1, 1), 0x41414141, 0x41414141};
  EXPECT_FALSE(ParseShaderBlob(open.data(), open.size() * 4, true, nullptr, nullptr, nullptr));
  const DWORD unknown[2] = {0x12345678, 0};
  EXPECT_FALSE(ParseShaderBlob(unknown, sizeof(unknown), false, nullptr, nullptr, nullptr));
}

TEST(DxtDecode, Dxt1TransparentAndDxt5InterpolatedAlpha) {
  // DXT1 with colour 0 <= colour 1: index 3 is transparent black.
  const BYTE dxt1[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // c0 black, c1 white, all index 3
  BYTE out[4 * 4 * 4];
  DecodeDxtBlockRow(D3DFMT_DXT1, dxt1, 1, out, 16);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
  // DXT5: alpha endpoints 255 and 0 (eight-step mode); pixel 0 index 0 -> 255, pixel 1 index 2 -> (6*255)/7.
  BYTE dxt5[16] = {255, 0};
  dxt5[2] = 0x10;  // pixel 0: index 0, pixel 1: index 2 (bits 3-5)
  dxt5[8] = 0xE0, dxt5[9] = 0x07;  // colour 0 = pure green, colour 1 = black, indices 0
  DecodeDxtBlockRow(D3DFMT_DXT5, dxt5, 1, out, 16);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[7], (6 * 255 + 3) / 7);
  EXPECT_EQ(out[1], 255);  // green
  EXPECT_EQ(out[2], 0);
}

TEST(FormatConversion, SixteenBitFormatsRoundTripThroughBgra) {
  struct Case {
    D3DFORMAT format;
    WORD value;
    BYTE b, g, r, a;
  };
  const Case cases[] = {{D3DFMT_R5G6B5, 0xF800, 0, 0, 255, 255},
                        {D3DFMT_R5G6B5, 0x07E0, 0, 255, 0, 255},
                        {D3DFMT_A1R5G5B5, 0x801F, 255, 0, 0, 255},
                        {D3DFMT_A1R5G5B5, 0x7C00, 0, 0, 255, 0},
                        {D3DFMT_X1R5G5B5, 0x03E0, 0, 255, 0, 255},
                        {D3DFMT_A4R4G4B4, 0x8F00, 0, 0, 255, 136}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const FormatInfo* info = FindFormat(c.format);
    ASSERT_NE(info, nullptr);
    BYTE src[2] = {static_cast<BYTE>(c.value), static_cast<BYTE>(c.value >> 8)};
    BYTE bgra[4];
    RowToBgra(*info, src, bgra, 1);
    EXPECT_EQ(bgra[0], c.b);
    EXPECT_EQ(bgra[1], c.g);
    EXPECT_EQ(bgra[2], c.r);
    EXPECT_EQ(bgra[3], c.a);
    BYTE back[2];
    RowFromBgra(*info, bgra, back, 1);
    EXPECT_EQ(back[0] | (back[1] << 8), c.format == D3DFMT_X1R5G5B5 ? (c.value | 0x8000) : c.value);
  }
  EXPECT_EQ(FindFormat(static_cast<D3DFORMAT>(MAKEFOURCC('N', 'V', 'H', 'S'))), nullptr);
  EXPECT_EQ(LevelBytes(*FindFormat(D3DFMT_DXT1), 6, 6), 2u * 2 * 8);  // partial blocks count whole
}

}  // namespace
}  // namespace d3d8test
