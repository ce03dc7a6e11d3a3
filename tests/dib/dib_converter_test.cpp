/*
 * Checks the colour converter, which takes a packed DIB and produces 24- or 32-bit rows or an
 * 8-bit palette picture. The DIB comes either from an image through Attach or as a header plus
 * pixels through AttachFrame. The table-driven cases run every conversion through both attach
 * paths and compare the bytes and the resulting header; a request the converter does not perform
 * leaves the input depth and bytes as they were. The median-cut tests quantise 24-bit pixels to an
 * 8-bit palette and check the palette order, the indices and how far colours move. One converter
 * object serves many cases in a row, so each attach must replace whatever the last conversion
 * left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "DIBColorConverter.h"
#include "DIBImage.h"
#include "bmp_fixture.h"

using namespace dibtest;
using Bytes = std::vector<BYTE>;

namespace {

struct ConversionCase {
  const char* name;
  WORD bits;
  DWORD compression;
  Bytes in;  // two stored rows of a 2 x 2 picture, first stored row first
  int target;
  int resultBits;
  Bytes out;
};

void Put16(Bytes& b, std::initializer_list<WORD> words) {
  for (WORD w : words) {
    b.push_back(static_cast<BYTE>(w));
    b.push_back(static_cast<BYTE>(w >> 8));
  }
}

Bytes Words(std::initializer_list<WORD> row0, std::initializer_list<WORD> row1) {
  Bytes b;
  Put16(b, row0);
  Put16(b, row1);
  return b;
}

std::vector<ConversionCase> Cases() {
  // Rows of two 3-byte pixels padded to 8 bytes; the zeros at offsets 6, 7, 14 and 15 are padding.
  const Bytes rgb24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // 32-bit rows need no padding; the 99s are fourth bytes, which the 32-to-24 case must drop.
  const Bytes rgb32 = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99};
  // Table entry i is (B, G, R, reserved) = (16i + 1, 16i + 2, 16i + 3, 0xEE).
  const Bytes lookup24 = {17, 18, 19, 33, 34, 35, 0, 0, 49, 50, 51, 1, 2, 3, 0, 0};
  // In 4-bit rows 0x12 is entry 1 then entry 2, so lookup24 starts 17, 18, 19 then 33, 34, 35. 4
  // to 32 keeps the table's 0xEE reserved byte while 8 to 32 writes 0. 5-5-5 0x4210 has 16 in each
  // channel, and 16 * 255 / 31 truncates to the 131 expected. Whether rows are reversed is pinned
  // per case by its name.
  return {
      {"4 to 24: high nibble first", 4, BI_RGB, {0x12, 0, 0, 0, 0x30, 0, 0, 0}, 24, 24, lookup24},
      {"4 to 32: whole entries, rows reversed", 4, BI_RGB, {0x12, 0, 0, 0, 0x30, 0, 0, 0}, 32, 32,
       {49, 50, 51, 0xEE, 1, 2, 3, 0xEE, 17, 18, 19, 0xEE, 33, 34, 35, 0xEE}},
      {"8 to 24", 8, BI_RGB, {1, 2, 0, 0, 3, 0, 0, 0}, 24, 24, lookup24},
      {"8 to 32: zero fourth byte, rows reversed", 8, BI_RGB, {1, 2, 0, 0, 3, 0, 0, 0}, 32, 32,
       {49, 50, 51, 0, 1, 2, 3, 0, 17, 18, 19, 0, 33, 34, 35, 0}},
      {"16 5-5-5 to 24", 16, BI_RGB, Words({0x7FFF, 0x03E0}, {0x001F, 0x4210}), 24, 24,
       {255, 255, 255, 0, 255, 0, 0, 0, 255, 0, 0, 131, 131, 131, 0, 0}},
      {"16 5-6-5 to 32: rows kept", 16, BI_BITFIELDS, Words({0xF800, 0x07E0}, {0x001F, 0x0000}), 32, 32,
       {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
      {"24 to 24", 24, BI_RGB, rgb24, 24, 24, rgb24},
      {"24 to 32: rows reversed", 24, BI_RGB, rgb24, 32, 32, {7, 8, 9, 0, 10, 11, 12, 0, 1, 2, 3, 0, 4, 5, 6, 0}},
      {"32 to 24: fourth byte dropped", 32, BI_RGB, rgb32, 24, 24, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}},
      {"32 to 32", 32, BI_RGB, rgb32, 32, 32, rgb32},
      {"16 to 8 is not a conversion", 16, BI_RGB, Words({1, 2}, {3, 4}), 8, 16, Words({1, 2}, {3, 4})},
      {"4 to 8 is not a conversion", 4, BI_RGB, {0x12, 0, 0, 0, 0x30, 0, 0, 0}, 8, 4, {0x12, 0, 0, 0, 0x30, 0, 0, 0}},
      {"32 to 8 is not a conversion", 32, BI_RGB, rgb32, 8, 32, rgb32},
      {"8 to 16 is not a conversion", 8, BI_RGB, {1, 2, 0, 0, 3, 0, 0, 0}, 16, 8, {1, 2, 0, 0, 3, 0, 0, 0}},
  };
}

// Builds the 2 x 2 header for a case, with biSizeImage equal to the 8 or 16 input bytes.
PackedHeader CaseHeader(const ConversionCase& c) {
  PackedHeader p = MakeHeader(2, 2, c.bits, c.compression);
  p.header.biSizeImage = static_cast<DWORD>(c.in.size());
  // Depths up to 8 bits get 16 table entries, enough for every 4-bit index and for the 8-bit
  // indices 0 to 3 used here.
  if (c.bits <= 8)
    for (int i = 0; i < 16; ++i)
      p.colors[i] = RGBQUAD{BYTE(16 * i + 1), BYTE(16 * i + 2), BYTE(16 * i + 3), 0xEE};
  // A BI_BITFIELDS header keeps its red, green and blue masks in the first 12 bytes after the
  // header, which is where they are copied.
  if (c.compression == BI_BITFIELDS) std::memcpy(p.colors, MasksAsColors(0xF800, 0x07E0, 0x001F).data(), 12);
  return p;
}

}  // namespace

TEST(DIBColorConverter, EveryConversionThroughImageAndFrame) {
  CDIBColorConverter converter;
  for (const ConversionCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    PackedHeader p = CaseHeader(c);
    CDIBImage image;
    ASSERT_TRUE(image.CreateFromHeader(&p.header, c.in.data()));
    for (bool frame : {false, true}) {
      SCOPED_TRACE(frame ? "AttachFrame" : "Attach");
      if (frame)
        ASSERT_EQ(converter.AttachFrame(&p.header, c.in.data()), 1);
      else
        ASSERT_TRUE(converter.Attach(image));
      // Convert returns the depth actually produced, which differs from the target when the
      // conversion is not offered.
      EXPECT_EQ(converter.Convert(c.target), c.resultBits);
      ASSERT_EQ(converter.GetPixelBytes(), c.out.size());
      EXPECT_EQ(Bytes(converter.GetPixels(), converter.GetPixels() + c.out.size()), c.out);
      EXPECT_EQ(converter.GetHeader().biBitCount, c.resultBits);
      // A real conversion rewrites the header as plain RGB with biSizeImage cleared; an unchanged
      // depth keeps the input's compression.
      if (c.resultBits != c.bits) {
        EXPECT_EQ(converter.GetHeader().biCompression, DWORD(BI_RGB));
        EXPECT_EQ(converter.GetHeader().biSizeImage, 0u);
      }
    }
  }
}

TEST(DIBColorConverter, MalformedAndShortInputs) {
  CDIBColorConverter converter;
  // An empty bit-field mask gives a channel of 0 instead of a shift search that never ends.
  PackedHeader p = MakeHeader(1, 1, 16, BI_BITFIELDS);
  std::memcpy(p.colors, MasksAsColors(0, 0x03E0, 0x001F).data(), 12);
  // Little-endian 0x7FFF; with the red mask empty, green and blue come out full and red reads 0,
  // stored B, G, R.
  const Bytes white = {0xFF, 0x7F, 0, 0};
  ASSERT_EQ(converter.AttachFrame(&p.header, white.data()), 1);
  EXPECT_EQ(converter.Convert(24), 24);
  EXPECT_EQ(Bytes(converter.GetPixels(), converter.GetPixels() + 3), (Bytes{255, 255, 0}));

  // A picture whose file held fewer rows than its header: the missing rows convert as black.
  BmpSpec s;
  s.width = 2;
  s.height = 3;
  // A 24-bit row of two pixels is 6 bytes padded to 8, so 8 bytes are one of the three rows.
  s.pixels.assign(8, 0x40);  // one of three rows
  CDIBImage image;
  ASSERT_TRUE(image.LoadFromFile(WriteFile("converter_short.bmp", BmpBytes(s)).c_str()));
  ASSERT_EQ(image.GetImageSize(), 8u);
  ASSERT_TRUE(converter.Attach(image));
  // Converting to 32 bits reverses the rows, so the one stored row, all 0x40, lands last at offset
  // 16, with its fourth byte at 19 set to zero; the two missing rows come out black.
  EXPECT_EQ(converter.Convert(32), 32);
  ASSERT_EQ(converter.GetPixelBytes(), 24u);
  EXPECT_EQ(converter.GetPixels()[0], 0);             // last stored row, now first
  EXPECT_EQ(converter.GetPixels()[16], 0x40);         // first stored row, now last
  EXPECT_EQ(converter.GetPixels()[19], 0);

  CDIBImage empty;
  // A never-created image is refused, and the failed Attach leaves no pixels from the previous
  // conversion.
  EXPECT_FALSE(converter.Attach(empty));
  EXPECT_EQ(converter.GetPixels(), nullptr);
  EXPECT_EQ(converter.AttachFrame(nullptr, white.data()), 0);
  EXPECT_EQ(converter.AttachFrame(&p.header, nullptr), 0);
  // 100000 x 100000 at 24 bits would be 3 * 10^10 bytes of rows, so AttachFrame refuses it.
  PackedHeader huge = MakeHeader(100000, 100000, 24);
  EXPECT_EQ(converter.AttachFrame(&huge.header, white.data()), 0);
  // FreePixels leaves a byte count of zero.
  converter.FreePixels();
  EXPECT_EQ(converter.GetPixelBytes(), 0u);
}

namespace {

// Quantises a top-down list of (R, G, B) pixels given as one row of the stored picture.
struct Quantized {
  std::vector<DWORD> palette;  // 0xRRGGBB
  // One palette index per pixel, in the order the pixels were given, with row padding left out.
  Bytes indices;
};

// Packs rgb into padded 24-bit rows, blue byte first, and converts them to 8 bits. It then unpacks
// biClrUsed palette entries, requiring each reserved byte to be zero and the output rows to be
// padded to the 8-bit row size.
Quantized Quantize(CDIBColorConverter& converter, LONG width, LONG height, const std::vector<DWORD>& rgb) {
  const DWORD pitch = CDIBImage::BytesPerLine(width, 24);
  Bytes bits(pitch * static_cast<DWORD>(height), 0);
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      const DWORD c = rgb[static_cast<std::size_t>(y * width + x)];
      // Pixel (x, y) sits at y rows of pitch bytes plus 3 bytes per earlier pixel.
      BYTE* p = bits.data() + y * pitch + x * 3;
      p[0] = BYTE(c);
      p[1] = BYTE(c >> 8);
      p[2] = BYTE(c >> 16);
    }
  PackedHeader h = MakeHeader(width, height, 24);
  EXPECT_EQ(converter.AttachFrame(&h.header, bits.data()), 1);
  EXPECT_EQ(converter.Convert(8), 8);
  Quantized q;
  const BITMAPINFOHEADER& out = converter.GetHeader();
  EXPECT_EQ(out.biCompression, DWORD(BI_RGB));
  for (DWORD i = 0; i < out.biClrUsed; ++i) {
    const RGBQUAD& e = converter.GetColorTable()[i];
    EXPECT_EQ(e.rgbReserved, 0);
    q.palette.push_back((DWORD(e.rgbRed) << 16) | (e.rgbGreen << 8) | e.rgbBlue);
  }
  const DWORD outPitch = CDIBImage::BytesPerLine(width, 8);
  EXPECT_EQ(converter.GetPixelBytes(), outPitch * static_cast<DWORD>(height));
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) q.indices.push_back(converter.GetPixels()[y * outPitch + x]);
  return q;
}

}  // namespace

TEST(DIBColorConverterMedianCut, OneColourAndOneCell) {
  CDIBColorConverter converter;
  // Nine equal pixels give one palette entry and every index 0.
  Quantized one = Quantize(converter, 3, 3, std::vector<DWORD>(9, 0x0A141E));
  EXPECT_EQ(one.palette, (std::vector<DWORD>{0x0A141E}));
  EXPECT_EQ(one.indices, Bytes(9, 0));

  // Reds 16 and 19 share a cell: one entry with their mean red, truncated.
  Quantized cell = Quantize(converter, 2, 1, {0x100000, 0x130000});
  // The mean of 16 and 19 is 17.5, truncated to 17, that is 0x11.
  EXPECT_EQ(cell.palette, (std::vector<DWORD>{0x110000}));
  EXPECT_EQ(cell.indices, (Bytes{0, 0}));
}

TEST(DIBColorConverterMedianCut, FourColoursInCutOrder) {
  // Black, red, green and blue, on a 3-wide picture so the 8-bit rows are padded.
  const std::vector<DWORD> pixels = {0x000000, 0xF80000, 0x00FC00, 0x0000F8, 0x000000, 0xF80000};
  CDIBColorConverter converter;
  for (int pass = 0; pass < 2; ++pass) {  // the histogram and map are reused
    Quantized q = Quantize(converter, 3, 2, pixels);
    // Green has the widest weighted spread and is cut off first, upper halves come first.
    EXPECT_EQ(q.palette, (std::vector<DWORD>{0x00FC00, 0xF80000, 0x0000F8, 0x000000}));
    // Black maps to 3, red to 1, green to 0 and blue to 2, matching the palette order above; the
    // second pass must give the same, so nothing left from the first pass may change it.
    EXPECT_EQ(q.indices, (Bytes{3, 1, 0, 2, 3, 1}));
  }
}

TEST(DIBColorConverterMedianCut, ManyColoursStayClose) {
  const LONG w = 64, h = 64;
  std::vector<DWORD> pixels;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) pixels.push_back((DWORD(x * 4) << 16) | (DWORD(y * 4) << 8) | DWORD((x + y) * 2));
  CDIBColorConverter converter;
  Quantized q = Quantize(converter, w, h, pixels);
  ASSERT_GT(q.palette.size(), 128u);
  ASSERT_LE(q.palette.size(), 256u);
  int worst = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_LT(q.indices[i], q.palette.size());
    const DWORD a = pixels[i], b = q.palette[q.indices[i]];
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  }
  // No channel of any pixel may end up more than 12 away from its palette entry.
  EXPECT_LE(worst, 12);
}
