/*
 * Checks loading .bmp files of every supported depth and header size into CDIBImage, and refusing
 * broken ones with the image left reset. It also covers reading bitmap resources as whole files or
 * packed DIBs, the static helpers that count colour entries and row bytes, the limits of
 * CreateFromHeader, palettes and colour tables, and CopyFrom. Files come from the fixture's
 * BmpSpec and BmpBytes, so broken ones can be written on purpose. Pixels are checked through
 * SelectIntoDC as 0xRRGGBB values at top-down (x, y). Whatever header size a file has, the loaded
 * image reports the 40-byte form.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DIBColorConverter.h"
#include "DIBImage.h"
#include "bmp_fixture.h"
#include "win/resource.h"

using namespace dibtest;

namespace {

// Stored rows of a picture given top row first; bottom-up files store the last row first.
std::vector<BYTE> EncodeRows(LONG width, const std::vector<std::vector<DWORD>>& raw, WORD bits, bool topDown) {
  // Each stored row takes BytesPerLine bytes, zero padded, so the output matches the row size the
  // loader expects.
  const DWORD pitch = CDIBImage::BytesPerLine(width, bits);
  std::vector<BYTE> out(pitch * raw.size(), 0);
  for (std::size_t r = 0; r < raw.size(); ++r) {
    // A bottom-up file puts given row r at stored row count - 1 - r.
    BYTE* row = out.data() + pitch * (topDown ? r : raw.size() - 1 - r);
    for (LONG x = 0; x < width; ++x) {
      const DWORD v = raw[r][static_cast<std::size_t>(x)];
      switch (bits) {
        // One-bit rows put the leftmost pixel in the highest bit; 4-bit rows put even x in the
        // high nibble.
        case 1: row[x / 8] |= static_cast<BYTE>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<BYTE>((x % 2) ? (v & 15) : (v & 15) << 4); break;
        case 8: row[x] = static_cast<BYTE>(v); break;
        // Copying the low 2, 3 or 4 bytes of v gives little-endian pixels only on a little-endian
        // host.
        case 16: std::memcpy(row + 2 * x, &v, 2); break;
        case 24: std::memcpy(row + 3 * x, &v, 3); break;
        default: std::memcpy(row + 4 * x, &v, 4); break;
      }
    }
  }
  return out;
}

RGBQUAD Q(DWORD rgb) {
  // RGBQUAD stores blue first, so the low byte of rgb goes to rgbBlue.
  return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16), 0};
}

struct DepthCase {
  const char* name;
  WORD bits;
  DWORD compression;
  DWORD clrUsed;
  std::vector<RGBQUAD> colors;
  std::vector<BYTE> extra;  // bit-field masks
  std::vector<std::vector<DWORD>> raw;
  std::vector<std::vector<DWORD>> expected;  // 0xRRGGBB, top row first
  bool topDown;
  DWORD infoSize = 40;
  std::vector<DWORD> headerMasks = {};
};

std::vector<DepthCase> DepthCases() {
  std::vector<RGBQUAD> sixteen;
  // Entry i is i * 0x101010 + 5, so entry 1 is 0x101015, as the 4-bit expectations show.
  for (int i = 0; i < 16; ++i) sixteen.push_back(Q(static_cast<DWORD>(i * 0x101010 + 0x000005)));
  // argb carries alpha in the top byte; rgb is the same pixels without it, which is what the
  // loaded pixels read back as.
  const std::vector<std::vector<DWORD>> argb = {{0xFF010203, 0x80A0B0C0, 0x00FFFFFF}, {0x7F102030, 0xFF000000, 0x007F8081}};
  const std::vector<std::vector<DWORD>> rgb = {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0x000000, 0x7F8081}};
  const std::vector<DWORD> alphaMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  // In 16-bit cases a 5-bit 16 reads as 0x83 and a 6-bit green of 1 as 0x04, matching value * 255
  // / maximum truncated; 32-bit cases ignore the top byte.
  return {
      {"1 bit", 1, BI_RGB, 0, {Q(0x000000), Q(0xFFFFFF)}, {}, {{0, 1, 0}, {1, 1, 0}},
       {{0x000000, 0xFFFFFF, 0x000000}, {0xFFFFFF, 0xFFFFFF, 0x000000}}, false},
      {"4 bit", 4, BI_RGB, 0, sixteen, {}, {{1, 2, 15}, {3, 0, 7}},
       {{0x101015, 0x202025, 0xF0F0F5}, {0x303035, 0x000005, 0x707075}}, false},
      {"8 bit, 4 colours used", 8, BI_RGB, 4, {Q(0x112233), Q(0x445566), Q(0x778899), Q(0xAABBCC)}, {},
       {{0, 1, 2}, {3, 2, 1}}, {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0x778899, 0x445566}}, false},
      {"16 bit 5-5-5", 16, BI_RGB, 0, {}, {}, {{0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x0000, 0x4210}},
       {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x838383}}, false},
      {"16 bit 5-6-5 bit fields", 16, BI_BITFIELDS, 0, {}, MasksAsColors(0xF800, 0x07E0, 0x001F),
       {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 0x0020}}, {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0, 0x000400}},
       false},
      {"24 bit", 24, BI_RGB, 0, {}, {}, {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0x000000, 0x7F8081}},
       {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0x000000, 0x7F8081}}, false},
      {"32 bit", 32, BI_RGB, 0, {}, {}, {{0xFF010203, 0x00A0B0C0, 0x00FFFFFF}, {0x102030, 0, 0x7F8081}},
       {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0x000000, 0x7F8081}}, false},
      {"32 bit bit fields", 32, BI_BITFIELDS, 0, {}, MasksAsColors(0x00FF0000, 0x0000FF00, 0x000000FF),
       {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0, 0x7F8081}},
       {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0x000000, 0x7F8081}}, false},
      {"24 bit top-down", 24, BI_RGB, 0, {}, {}, {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0x000000, 0x7F8081}},
       {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0x000000, 0x7F8081}}, true},
      // Larger headers hold the masks (and alpha) themselves; common converters write 32 bits with
      // alpha so. They load as their 40-byte form.
      {"V5 32 bit with alpha", 32, BI_BITFIELDS, 0, {}, {}, argb, rgb, false, 124, alphaMasks},
      {"V4 32 bit with alpha, top-down", 32, BI_BITFIELDS, 0, {}, {}, argb, rgb, true, 108, alphaMasks},
      {"V3 32 bit without alpha", 32, BI_BITFIELDS, 0, {}, {}, argb, rgb, false, 56, {0xFF0000, 0xFF00, 0xFF, 0}},
      {"V5 16 bit 5-6-5", 16, BI_BITFIELDS, 0, {}, {}, {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 0x0020}},
       {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0, 0x000400}}, false, 124, {0xF800, 0x07E0, 0x001F, 0}},
      {"V5 24 bit", 24, BI_RGB, 0, {}, {}, rgb, rgb, false, 124, {}},
      {"V4 8 bit, 4 colours used", 8, BI_RGB, 4, {Q(0x112233), Q(0x445566), Q(0x778899), Q(0xAABBCC)}, {},
       {{0, 1, 2}, {3, 2, 1}}, {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0x778899, 0x445566}}, false, 108, {}},
      // Bit fields whose masks a writer left out (the pixels start right after the header): the
      // usual masks of the depth, not the first pixels taken for masks.
      {"16 bit bit fields, masks left out", 16, BI_BITFIELDS, 0, {}, {}, {{0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x0000, 0x4210}},
       {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x838383}}, false},
      {"32 bit bit fields, masks left out", 32, BI_BITFIELDS, 0, {}, {},
       {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0, 0x7F8081}},
       {{0x010203, 0xA0B0C0, 0xFFFFFF}, {0x102030, 0x000000, 0x7F8081}}, false},
  };
}

// Top-down cases store a negative height, while GetHeight must still report 2.
BmpSpec SpecFor(const DepthCase& c) {
  BmpSpec s;
  s.width = 3;
  s.height = c.topDown ? -2 : 2;
  s.bits = c.bits;
  s.compression = c.compression;
  s.clrUsed = c.clrUsed;
  s.colors = c.colors;
  s.infoSize = c.infoSize;
  s.headerMasks = c.headerMasks;
  s.pixels = EncodeRows(3, c.raw, c.bits, c.topDown);
  return s;
}

}  // namespace

TEST(DIBImageLoad, EveryDepthReadsItsPixels) {
  for (const DepthCase& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    const BmpSpec s = SpecFor(c);
    // BmpBytes places c.extra after the colour table, where BI_BITFIELDS files keep their masks.
    const std::string path = WriteFile("depth.bmp", BmpBytes(s, c.extra));

    CDIBImage image;
    ASSERT_TRUE(image.LoadFromFile(path.c_str()));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetBitCount(), c.bits);
    // Larger headers load in their 40-byte form.
    EXPECT_EQ(image.GetHeader().biSize, 40u);
    EXPECT_EQ(image.GetImageSize(), s.pixels.size());
    // Every bit-field case here reports three entries, the masks, whether the file held them after
    // the header, inside a larger header or not at all.
    EXPECT_EQ(image.GetColorEntries(),
              c.compression == BI_BITFIELDS ? 3 : static_cast<int>(c.colors.size()));
    DIBSurface* dc = image.SelectIntoDC();
    ASSERT_NE(dc, nullptr);
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 3; ++x)
        EXPECT_EQ(dc->GetColor(x, y), c.expected[y][x]) << "pixel " << x << "," << y;
    image.DeselectFromDC();
  }
}

TEST(DIBImageLoad, V5PictureWithAlphaReachesTheConverterWithItsAlpha) {
  // Pictures go to the texture manager as the converter's 32-bit rows.
  const DepthCase c = DepthCases()[9];
  ASSERT_EQ(c.infoSize, 124u);
  CDIBImage image;
  ASSERT_TRUE(image.LoadFromFile(WriteFile("v5.bmp", BmpBytes(SpecFor(c))).c_str()));
  CDIBColorConverter converter;
  ASSERT_TRUE(converter.Attach(image));
  ASSERT_EQ(converter.Convert(32), 32);
  ASSERT_EQ(converter.GetPixelBytes(), 24u);
  DWORD topRow[3];
  std::memcpy(topRow, converter.GetPixels() + 12, sizeof topRow);  // bottom-up: the top row is stored last
  // The converter must pass the stored 32-bit values through with their alpha byte, so 0x80A0B0C0
  // stays as it is.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(topRow[x], c.raw[0][static_cast<std::size_t>(x)]) << x;
}

TEST(DIBImageLoad, ShortPixelDataLoadsWithTheShorterImageSize) {
  BmpSpec s;
  s.width = 4;
  s.height = 4;  // rows of 12 bytes, 48 in all
  s.pixels.assign(30, 0x7F);
  const std::string path = WriteFile("short_pixels.bmp", BmpBytes(s));
  CDIBImage image;
  ASSERT_TRUE(image.LoadFromFile(path.c_str()));
  // GetImageSize reports the 30 bytes present, while the buffer still spans all 48 with the rest
  // zero.
  EXPECT_EQ(image.GetImageSize(), 30u);
  EXPECT_EQ(image.GetBits()[29], 0x7F);
  EXPECT_EQ(image.GetBits()[30], 0);   // the missing rows are black
  EXPECT_EQ(image.GetBits()[47], 0);
}

TEST(DIBImageLoad, BrokenFilesAreRefusedAndLeaveTheImageReset) {
  BmpSpec good;
  good.pixels.assign(16, 0x40);
  // A 2 x 2 24-bit picture: two rows of 8 bytes, all 0x40.
  const std::vector<BYTE> goodBytes = BmpBytes(good);

  struct Broken {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<Broken> cases;
  {
    auto b = goodBytes;
    b[0] = 'X';
    cases.push_back({"not BM", b});
  }
  cases.push_back({"empty", {}});
  // Thirty bytes end inside the 40-byte info header.
  cases.push_back({"info header cut short", std::vector<BYTE>(goodBytes.begin(), goodBytes.begin() + 30)});
  {
    BmpSpec s = good;
    s.bits = 8;
    s.colors.assign(256, Q(0x123456));
    auto b = BmpBytes(s);
    // Once the headers end, 100 bytes remain for a 256-entry table that needs 1024.
    b.resize(14 + 40 + 100);
    cases.push_back({"colour table cut short", b});
  }
  {
    BmpSpec s = good;
    s.infoSize = 64;
    // 40, 56, 108 and 124 load above; 64 must be refused.
    cases.push_back({"info header of an unknown size", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.infoSize = 124;
    auto b = BmpBytes(s);
    // The file ends 100 bytes in, inside the 124-byte header.
    b.resize(14 + 100);
    cases.push_back({"V5 header cut short", b});
  }
  {
    BmpSpec s = good;
    s.infoSize = 124;
    s.bits = 32;
    s.compression = BI_BITFIELDS;
    s.headerMasks = {0xFF0000, 0, 0xFF, 0xFF000000};
    cases.push_back({"V5 header with a zero green mask", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.width = 100000;
    s.height = 100000;
    // At 24 bits these rows would be 3 * 10^10 bytes.
    cases.push_back({"100000 x 100000 header", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.width = 30000;
    s.height = 30000;
    s.bits = 32;
    // 30000 * 30000 * 4 is 3.6 * 10^9 bytes.
    cases.push_back({"pixel block over the limit", BmpBytes(s)});
  }
  {
    // 54 bytes whose header states 256 MB of rows (the most a bitmap may have).
    BmpSpec s;
    // 8192 * 8192 * 4 = 268435456 bytes stated, yet the file ends after its 54 header bytes.
    s.width = 8192;
    s.height = 8192;
    s.bits = 32;
    cases.push_back({"54 bytes stating 256 MB of rows", BmpBytes(s)});
  }
  {
    // More than a sixteenth of the rows missing from a picture above a megabyte.
    BmpSpec s;
    s.width = 1024;
    s.height = 1024;
    s.bits = 24;
    // A 24-bit row of 1024 pixels is 3072 bytes with no padding, so this file holds 63 whole rows
    // of the 1024 that the header states.
    s.pixels.assign(1024 * 3 * 63, 0x40);
    cases.push_back({"63 of 1024 rows", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    // Negating INT_MIN to get a row count would overflow.
    s.height = -2147483647 - 1;
    cases.push_back({"most negative height", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.width = -2;
    cases.push_back({"negative width", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.bits = 16;
    s.compression = BI_BITFIELDS;
    // The three masks follow the header as the colour entries, the first of them zero.
    cases.push_back({"zero red mask", BmpBytes(s, MasksAsColors(0, 0x03E0, 0x001F))});
  }
  {
    BmpSpec s = good;
    s.bits = 32;
    s.compression = BI_BITFIELDS;
    cases.push_back({"zero blue mask", BmpBytes(s, MasksAsColors(0xFF0000, 0xFF00, 0))});
  }
  {
    BmpSpec s = good;
    s.compression = BI_BITFIELDS;
    // Bit fields are refused on 24 bits.
    cases.push_back({"bit fields on 24 bits", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.bits = 8;
    // Run-length compressed pixels are refused.
    s.compression = BI_RLE8;
    s.colors.assign(256, Q(0));
    cases.push_back({"run-length pixels", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.bits = 2;
    cases.push_back({"2 bits per pixel", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.offBitsDelta = 1000;
    // The pixel offset lies 1000 bytes past where the pixels start, beyond the end of the file.
    cases.push_back({"pixel offset past the end", BmpBytes(s)});
  }
  {
    BmpSpec s = good;
    s.offBitsDelta = -20;
    // Moving the offset 20 bytes back puts it inside the headers.
    cases.push_back({"pixel offset inside the headers", BmpBytes(s)});
  }

  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile("broken.bmp", c.bytes);
    CDIBImage image;
    // The good file is loaded first, so each refusal must also clear an image that was loaded
    // before.
    ASSERT_TRUE(image.LoadFromFile(WriteFile("good.bmp", goodBytes).c_str()));
    EXPECT_FALSE(image.LoadFromFile(path.c_str()));
    EXPECT_FALSE(image.IsCreated());
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetColorEntries(), 0);
    EXPECT_EQ(image.GetHeader().biWidth, 0);
  }
}

TEST(DIBImageLoad, MissingFileAndFolderAreRefused) {
  CDIBImage image;
  EXPECT_FALSE(image.LoadFromFile("/nonexistent/velmora/skin.bmp"));
  // A folder path is refused like a missing file, and so is a null path.
  EXPECT_FALSE(image.LoadFromFile(std::filesystem::temp_directory_path().string().c_str()));
  EXPECT_FALSE(image.LoadFromFile(nullptr));
}

TEST(DIBImageLoad, BitmapResourcesAsFileOrPackedDIB) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.pixels = {0x10, 0x20, 0x30, 0x00};
  static const std::vector<BYTE> file = BmpBytes(s);
  // The three bodies are the whole file, the file without its 14-byte file header, and a packed
  // DIB cut off inside its info header.
  static const std::vector<BYTE> packed(file.begin() + 14, file.end());
  static const std::vector<BYTE> broken(file.begin() + 14, file.begin() + 30);
  win::RegisterResource("DibTest.dll", "RT_BITMAP", "7", file.data(), file.size());
  win::RegisterResource("DibTest.dll", "RT_BITMAP", "8", packed.data(), packed.size());
  win::RegisterResource("DibTest.dll", "RT_BITMAP", "9", broken.data(), broken.size());
  win::RegisterResource("DibTest.dll", "RT_BITMAP", "SPLASH", packed.data(), packed.size());

  for (UINT id : {7u, 8u}) {
    CDIBImage image;
    ASSERT_TRUE(image.LoadFromResource(id, "DibTest.dll")) << id;
    // Both forms read pixel 0x302010, since the stored bytes 0x10, 0x20 and 0x30 are blue, green
    // and red.
    EXPECT_EQ(image.SelectIntoDC()->GetColor(0, 0), 0x302010u);
  }
  // Without a module the running program's own resources are read.
  win::RegisterResource("test_dib.exe", "RT_BITMAP", "132", packed.data(), packed.size());
  CDIBImage own;
  EXPECT_TRUE(own.LoadFromResource(132));
  // Id 7 exists only in the other module, so the program's own resources do not have it.
  EXPECT_FALSE(own.LoadFromResource(7));

  CDIBImage image;
  EXPECT_TRUE(image.LoadFromResource("SPLASH", "DibTest.dll"));
  // Id 9 is cut short and id 10 is not registered; the failures must leave the image not created
  // even though SPLASH loaded into it first.
  EXPECT_FALSE(image.LoadFromResource(9, "DibTest.dll"));
  EXPECT_FALSE(image.LoadFromResource(10, "DibTest.dll"));
  EXPECT_FALSE(image.IsCreated());
}

TEST(DIBImageHeader, ColourEntriesAndRowSizes) {
  struct {
    int bits;
    DWORD compression, used;
    int entries;
  } counts[] = {{1, BI_RGB, 0, 2},      {4, BI_RGB, 0, 16},       {8, BI_RGB, 0, 256},   {8, BI_RGB, 17, 17},
                {8, BI_RGB, 300, 256},  {16, BI_RGB, 0, 0},       {16, BI_BITFIELDS, 0, 3}, {32, BI_BITFIELDS, 0, 3},
                {32, BI_RGB, 5, 0},     {24, BI_RGB, 0, 0},       {24, BI_RGB, 12, 0},   {2, BI_RGB, 0, 0}};
  // Up to 8 bits the table has 2^bits entries, or biClrUsed when nonzero, capped at 256. Bit
  // fields count their three masks. Other true-colour depths and 2 bits have none, whatever
  // biClrUsed says.
  for (const auto& c : counts)
    EXPECT_EQ(CDIBImage::CountColorEntries(c.bits, c.compression, c.used), c.entries) << c.bits << " " << c.used;

  struct {
    LONG width;
    int bits;
    DWORD bytes;
  } rows[] = {{1, 1, 4}, {33, 1, 8}, {7, 4, 4}, {9, 4, 8}, {5, 8, 8}, {3, 16, 8}, {320, 24, 960}, {321, 24, 964}, {3, 32, 12}};
  // Rows round up to four bytes: 33 one-bit pixels need 5 bytes, padded to 8, and three 16-bit
  // pixels need 6, padded to 8.
  for (const auto& r : rows) EXPECT_EQ(CDIBImage::BytesPerLine(r.width, r.bits), r.bytes) << r.width << "x" << r.bits;
}

TEST(DIBImageHeader, CreateFromHeaderFillsImageSizeAndRefusesWhatCannotBeMade) {
  PackedHeader p = MakeHeader(5, 3, 24);
  CDIBImage image;
  ASSERT_TRUE(image.CreateFromHeader(&p.header, nullptr));
  // 5 pixels at 3 bytes are 15 bytes per row, padded to 16, times 3 rows.
  EXPECT_EQ(image.GetImageSize(), 16u * 3u);
  EXPECT_EQ(image.GetBits()[0], 0);

  // A stated size larger than the pixels is held to the pixels, so readers of the header stay inside.
  std::vector<BYTE> bits(100, 0xAB);
  p.header.biSizeImage = 100;
  ASSERT_TRUE(image.CreateFromHeader(&p.header, bits.data()));
  EXPECT_EQ(image.GetImageSize(), 48u);
  EXPECT_EQ(image.GetBits()[47], 0xAB);

  // Zero width, zero height, run-length pixels, 12 bits and a 40000-pixel width throw
  // CDIBResourceException instead of returning false, and leave the image not created; a null
  // header returns false.
  for (PackedHeader bad : {MakeHeader(0, 3, 24), MakeHeader(5, 0, 24), MakeHeader(5, 3, 8, BI_RLE8),
                           MakeHeader(5, 3, 12), MakeHeader(40000, 3, 24)}) {
    EXPECT_THROW(image.CreateFromHeader(&bad.header, nullptr), CDIBResourceException);
    EXPECT_FALSE(image.IsCreated());
  }
  EXPECT_FALSE(image.CreateFromHeader(nullptr, nullptr));
}

TEST(DIBImagePalette, HalftoneTableAndPaletteSizes) {
  const PALETTEENTRY* t = CDIBImage::HalftoneTable();
  auto rgb = [](const PALETTEENTRY& e) { return (DWORD(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue; };
  EXPECT_EQ(rgb(t[0]), 0x000000u);
  EXPECT_EQ(rgb(t[9]), 0xF0CAA6u);
  EXPECT_EQ(rgb(t[10]), 0x00002Cu);   // first cube colour after the excluded black
  EXPECT_EQ(rgb(t[221]), 0xFFFFC0u);  // (255, 255, 0) is left out of the cube
  EXPECT_EQ(rgb(t[222]), 0xFFFFFFu);
  EXPECT_EQ(rgb(t[223]), 0x111111u);
  EXPECT_EQ(rgb(t[245]), 0xFFFFFFu);
  EXPECT_EQ(rgb(t[246]), 0xF0FBFFu);
  EXPECT_EQ(rgb(t[254]), 0xFFFF00u);
  EXPECT_EQ(rgb(t[255]), 0xFFFFFFu);

  CDIBImage image;
  struct {
    int colors;
    std::size_t size;
  } sizes[] = {{1, 2}, {2, 2}, {3, 16}, {16, 16}, {17, 256}, {0, 256}, {-4, 256}, {300, 256}};
  // Requests round up to 2, 16 or 256 entries, and zero, negative or over-256 counts give 256.
  for (const auto& s : sizes) {
    image.CreateHalftonePalette(s.colors);
    EXPECT_EQ(image.GetPalette().size(), s.size) << s.colors;
  }
  image.CreateHalftonePalette(16);
  // The 16-colour palette takes table entries 0 to 7, then continues from entry 248.
  EXPECT_EQ(std::memcmp(&image.GetPalette()[7], &t[7], 4), 0);
  EXPECT_EQ(std::memcmp(&image.GetPalette()[8], &t[248], 4), 0);
  image.CreateHalftonePalette(2);
  // The 2-colour palette's second entry is white.
  EXPECT_EQ(rgb(image.GetPalette()[1]), 0xFFFFFFu);
}

TEST(DIBImagePalette, PaletteFollowsTheColourTable) {
  PackedHeader p = MakeHeader(2, 2, 4);
  for (int i = 0; i < 16; ++i) p.colors[i] = Q(static_cast<DWORD>(i * 0x0F0F0F));
  CDIBImage image;
  ASSERT_TRUE(image.CreateFromHeader(&p.header, nullptr));
  ASSERT_EQ(image.GetPalette().size(), 16u);
  // Entry 3 is 3 * 0x0F0F0F = 0x2D2D2D.
  EXPECT_EQ(image.GetPalette()[3].peRed, 0x2D);

  // True-colour images have no table: 256 halftone colours; bit fields give the 16-colour set.
  PackedHeader t = MakeHeader(2, 2, 24);
  ASSERT_TRUE(image.CreateFromHeader(&t.header, nullptr));
  EXPECT_EQ(image.GetPalette().size(), 256u);
  PackedHeader f = MakeHeader(2, 2, 16, BI_BITFIELDS);
  std::memcpy(f.colors, MasksAsColors(0xF800, 0x07E0, 0x1F).data(), 12);
  ASSERT_TRUE(image.CreateFromHeader(&f.header, nullptr));
  EXPECT_EQ(image.GetPalette().size(), 16u);
}

TEST(DIBImagePalette, SetColorTableAndSetPalette) {
  CDIBImage image;
  RGBQUAD red = Q(0xFF0000);
  EXPECT_FALSE(image.SetColorTable(1, &red));  // no bitmap yet

  PackedHeader p = MakeHeader(2, 1, 8);
  p.header.biClrUsed = 2;
  std::vector<BYTE> bits = {1, 0, 0, 0};
  ASSERT_TRUE(image.CreateFromHeader(&p.header, bits.data()));
  // A count of 0 and counts above 256 are refused.
  EXPECT_FALSE(image.SetColorTable(0, &red));
  EXPECT_FALSE(image.SetColorTable(257, &red));
  RGBQUAD two[2] = {Q(0x0000FF), Q(0x00FF00)};
  ASSERT_TRUE(image.SetColorTable(2, two));
  // Index 1 at pixel (0, 0) now reads the second new entry, green.
  EXPECT_EQ(image.SelectIntoDC()->GetColor(0, 0), 0x00FF00u);

  PALETTEENTRY pal[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  ASSERT_TRUE(image.SetPalette(pal, 3));
  EXPECT_EQ(image.GetPalette().size(), 3u);
  // Only the image's two colour entries take the palette.
  EXPECT_EQ(image.GetColorTable()[1].rgbRed, 4);
  // Entry 2 lies past biClrUsed 2 and keeps 0.
  EXPECT_EQ(image.GetColorTable()[2].rgbRed, 0);

  PackedHeader t = MakeHeader(2, 1, 24);
  ASSERT_TRUE(image.CreateFromHeader(&t.header, nullptr));
  // A 24-bit image has no colour table to set; SetPalette still succeeds, and entry 0 does not
  // take the palette's red of 1.
  EXPECT_FALSE(image.SetColorTable(2, two));
  ASSERT_TRUE(image.SetPalette(pal, 3));
  EXPECT_EQ(image.GetColorTable()[0].rgbRed, 0);
}

TEST(DIBImageCopy, CopyFromTakesHeaderPixelsPaletteAndDrawDib) {
  PackedHeader p = MakeHeader(3, 2, 8);
  p.header.biClrUsed = 3;
  p.colors[2] = Q(0xABCDEF);
  std::vector<BYTE> bits = {2, 1, 0, 0, 0, 2, 1, 0};
  CDIBImage a;
  ASSERT_TRUE(a.CreateFromHeader(&p.header, bits.data()));
  a.SetUseDrawDib(true);
  CDIBImage b;
  ASSERT_TRUE(b.CopyFrom(a));
  // The header with its three colour entries must match byte for byte, and the pixels must be
  // equal bytes in a separate buffer.
  EXPECT_EQ(std::memcmp(b.GetBitmapInfo(), a.GetBitmapInfo(), 40 + 3 * 4), 0);
  EXPECT_EQ(std::memcmp(b.GetBits(), a.GetBits(), 8), 0);
  EXPECT_NE(b.GetBits(), a.GetBits());
  EXPECT_EQ(b.GetPalette().size(), 3u);
  EXPECT_FALSE(b.UsesDrawDib());  // 8 bits: DrawDib only serves deeper images

  PackedHeader t = MakeHeader(3, 2, 24);
  ASSERT_TRUE(a.CreateFromHeader(&t.header, nullptr));
  a.SetUseDrawDib(true);
  ASSERT_TRUE(b.CopyFrom(a));
  // At 24 bits the DrawDib setting carries over to the copy.
  EXPECT_TRUE(b.UsesDrawDib());

  CDIBImage empty;
  // Copying from an empty image fails and leaves the target not created.
  EXPECT_FALSE(b.CopyFrom(empty));
  EXPECT_FALSE(b.IsCreated());
}

