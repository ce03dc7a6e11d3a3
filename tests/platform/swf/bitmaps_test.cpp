// Bitmaps: the lossless formats, JPEG with and without separate tables and with an alpha plane,
// drawn through bitmap fills.
#include "swf_test_util.h"

using namespace swftest;

namespace {

// Paints a movie that shows bitmap tag `bitmap` (id 1) in a rectangle of 80 x 80 pixels at
// pixelSize screen pixels a bitmap pixel.
Canvas PaintBitmap(const std::string& name, const Bytes& bitmap, double pixelSize = 40) {
  return Painted(name, Movie(Join({bitmap, BitmapRect(2, 1, 0, 0, 80, 80, pixelSize), PlaceNew(2, 1), ShowFrame()})));
}

TEST(Bitmaps, LosslessFormatsDecodeToTheirColours) {
  struct Case {
    const char* name;
    Bytes tag;
    uint32_t expect[4];  // top-left, top-right, bottom-left, bottom-right
  };
  const Case cases[] = {
      {"lossless_rgb", DefineBitsLossless(1, false, 5, 2, 2, {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255}),
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
      {"lossless_palette", DefineBitsLossless(1, false, 3, 2, 2, {255, 0, 0, 0, 0, 255, 0, 1, 0, 0, 1, 0, 0, 0}, 2),
       {0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000}},
      {"lossless_15bit", DefineBitsLossless(1, false, 4, 2, 2, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF}),
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
      // premultiplied: half-transparent blue over the white background
      {"lossless2_argb", DefineBitsLossless(1, true, 5, 2, 2, {255, 255, 0, 0, 128, 0, 0, 128, 0, 0, 0, 0, 255, 0, 255, 0}),
       {0xFF0000, 0x7F7FFF, 0xFFFFFF, 0x00FF00}},
      // palette with alpha; index 5 lies past the two-entry table and is transparent
      {"lossless2_palette", DefineBitsLossless(1, true, 3, 2, 2, {0, 255, 0, 255, 0, 0, 0, 0, 0, 1, 0, 0, 1, 5, 0, 0}, 2),
       {0x00FF00, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas = PaintBitmap(std::string(c.name) + ".swf", c.tag);
    EXPECT_TRUE(Near(canvas.At(20, 20), c.expect[0], 4));
    EXPECT_TRUE(Near(canvas.At(60, 20), c.expect[1], 4));
    EXPECT_TRUE(Near(canvas.At(20, 60), c.expect[2], 4));
    EXPECT_TRUE(Near(canvas.At(60, 60), c.expect[3], 4));
    EXPECT_TRUE(Near(canvas.At(200, 200), kWhite));
  }
}

TEST(Bitmaps, RepeatingFillTilesTheBitmap) {
  Bytes tag = DefineBitsLossless(1, false, 5, 2, 1, {0, 255, 0, 0, 0, 0, 0, 255});
  Canvas c = Painted("tiles.swf", Movie(Join({tag, BitmapRect(2, 1, 0, 0, 80, 80, 10, 0x42), PlaceNew(2, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(5, 5), 0xFF0000));
  EXPECT_TRUE(Near(c.At(15, 5), 0x0000FF));
  EXPECT_TRUE(Near(c.At(25, 45), 0xFF0000));  // the next tile, across and down
  EXPECT_TRUE(Near(c.At(75, 75), 0x0000FF));
}

TEST(Bitmaps, JpegImagesWholeSplitAndWithAlpha) {
  const Color orange{255, 128, 0};
  Bytes full = EncodeJpeg(16, 16, SolidRgb(16, 16, orange));
  auto [tables, image] = SplitJpeg(full);
  Bytes stray = Join({Bytes{0xFF, 0xD9, 0xFF, 0xD8}, full});
  Bytes alpha(16 * 16, 255);
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) alpha[y * 16 + x] = 0;  // right half clear

  struct Case {
    const char* name;
    Bytes tags;
    bool rightClear;
  };
  const Case cases[] = {
      {"jpeg2", JpegTag(21, 1, full), false},
      {"jpeg2_stray_markers", JpegTag(21, 1, stray), false},
      {"jpeg_tables", Join({Tag(8, tables), JpegTag(6, 1, image)}), false},
      {"jpeg3_alpha", JpegTag(35, 1, full, &alpha), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas = PaintBitmap(std::string(c.name) + ".swf", c.tags, 5);
    EXPECT_TRUE(Near(canvas.At(10, 40), 0xFF8000, 8));
    EXPECT_TRUE(Near(canvas.At(70, 40), c.rightClear ? kWhite : 0xFF8000, 8));
  }
}

TEST(Bitmaps, ColourTransformAppliesToBitmapFills) {
  Bytes tag = DefineBitsLossless(1, false, 5, 1, 1, {0, 255, 0, 0});
  Place p;
  p.character = 2;
  p.hasMatrix = true;
  p.hasCx = true;
  p.mult = {0, 256, 256, 256};  // red away
  p.add = {0, 0, 255, 0};       // blue in
  Canvas c = Painted("bitmap_cx.swf", Movie(Join({tag, BitmapRect(2, 1, 0, 0, 80, 80, 80), PlaceObject2(p), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(40, 40), 0x0000FF, 2));
}

}  // namespace
