// Text: static text with glyph fonts, and text fields bound to a root variable drawn with the
// movie's glyphs or a system font.
#include <limits>
#include <variant>

#include "swf/SWFFile.h"
#include "swf/SWFMovie.h"
#include "swf_test_util.h"

using namespace swftest;

namespace {

const Color kRed{255, 0, 0};

// 'A' fills (0,-800)-(800,0) of the em, 'B' the lower half only; both advance 1000 units.
Bytes BoxFont(uint16_t id) {
  return DefineFont2(id, "Boxes", {{'A', BoxGlyph(0, -800, 800, 0), 1000}, {'B', BoxGlyph(0, -400, 800, 0), 1000}});
}

TEST(StaticText, GlyphsOfDefineFont2AreFilledInTheTextColour) {
  // height 1024 twips: one em unit is one twip; baseline at y = 100 px
  Bytes text = DefineText(2, {{1, 1024, kRed, 20 * 20, 100 * 20, {{0, 1000}, {1, 1000}, {7, 1000}, {0, 1000}}}});
  Canvas c = Painted("static_text.swf", Movie(Join({BoxFont(1), text, PlaceNew(2, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(40, 80), 0xFF0000));   // A: 20..60 x 60..100
  EXPECT_TRUE(Near(c.At(65, 80), kWhite));     // between the glyphs
  EXPECT_TRUE(Near(c.At(90, 70), kWhite));     // B is only the lower half
  EXPECT_TRUE(Near(c.At(90, 90), 0xFF0000));
  EXPECT_TRUE(Near(c.At(140, 80), kWhite));    // glyph 7 does not exist: skipped, its advance kept
  EXPECT_TRUE(Near(c.At(190, 80), 0xFF0000));  // A again after it
  EXPECT_TRUE(Near(c.At(40, 110), kWhite));    // below the baseline
}

TEST(StaticText, DefineFontWithFontInfoAndTranslucentText2) {
  BitWriter info;
  info.U16(1);
  info.U8(3);
  for (char ch : std::string("Box")) info.U8(static_cast<uint8_t>(ch));
  info.U8(0x01);  // wide codes
  info.U16('A');
  Bytes text = DefineText(2, {{1, 512, {0, 0, 255, 128}, 0, 50 * 20, {{0, 0}}}}, true);
  Canvas c = Painted("font1_text2.swf", Movie(Join({DefineFont1(1, {BoxGlyph(0, -800, 800, 0)}), Tag(13, info.out), text, PlaceNew(2, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(10, 40), 0x7F7FFF, 2));  // half height: 0..20 x 30..50
  EXPECT_TRUE(Near(c.At(30, 40), kWhite));
}

Bytes FieldMovie(const EditText& e, bool withFont = true) {
  return Movie(Join({withFont ? BoxFont(1) : Bytes{}, DefineEditText(2, e), PlaceNew(2, 1), ShowFrame()}));
}

TEST(TextField, ShowsTheVariableBoundToIt) {
  EditText e;
  e.font = 1;
  e.height = 1024;
  e.outlines = true;
  e.color = kRed;
  e.variable = "statement";
  CShockwaveFlash f;
  Load(f, "field_glyphs.swf", FieldMovie(e));
  Canvas c(320, 240);
  ASSERT_TRUE(c.PaintFrom(f));
  EXPECT_TRUE(Near(c.At(20, 20), kWhite));  // nothing set yet

  f.SetVariable("statement", "AB");
  ASSERT_TRUE(c.PaintFrom(f));
  // padding 2 px, ascent 800 twips: baseline at 42 px; A at 2..42, B's lower half at 52..92
  EXPECT_TRUE(Near(c.At(20, 20), 0xFF0000));
  EXPECT_TRUE(Near(c.At(47, 20), kWhite));
  EXPECT_TRUE(Near(c.At(70, 15), kWhite));
  EXPECT_TRUE(Near(c.At(70, 35), 0xFF0000));
  EXPECT_EQ(f.GetVariable("statement"), "AB");

  f.SetVariable("_root.statement", "B");  // the same variable by its path
  ASSERT_TRUE(c.PaintFrom(f));
  EXPECT_TRUE(Near(c.At(20, 15), kWhite));
  EXPECT_TRUE(Near(c.At(20, 35), 0xFF0000));
}

TEST(TextField, WrapsAtTheFieldWidthAndReadsHtmlText) {
  EditText e;
  e.font = 1;
  e.height = 1024;
  e.outlines = true;
  e.wordWrap = true;
  e.x1 = 2600;  // room for two glyphs a line
  e.variable = "v";
  CShockwaveFlash f;
  Load(f, "field_wrap.swf", FieldMovie(e));
  Canvas c(320, 240);
  f.SetVariable("v", "AAA");
  ASSERT_TRUE(c.PaintFrom(f));
  // the second line's baseline is one line (ascent + descent = 1024 twips) lower: 93 px
  EXPECT_TRUE(Near(c.At(20, 70), 0x000000));
  EXPECT_TRUE(Near(c.At(70, 70), kWhite));
  EXPECT_TRUE(Near(c.At(70, 20), 0x000000));

  EditText h = e;
  h.wordWrap = false;
  h.html = true;
  h.x1 = 6400;
  h.text = "<p><b>B</b>&amp;</p>";
  h.variable.clear();
  CShockwaveFlash g;
  Load(g, "field_html.swf", FieldMovie(h));
  ASSERT_TRUE(c.PaintFrom(g));
  EXPECT_TRUE(Near(c.At(20, 15), kWhite));  // the tags are not text: B stands first
  EXPECT_TRUE(Near(c.At(20, 35), 0x000000));
}

int InkIn(const Canvas& c, int x0, int y0, int x1, int y1) {
  int ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) ink += c.At(x, y) != kWhite;
  return ink;
}

TEST(TextField, SystemFontDrawsTextInsideTheFieldOnly) {
  EditText e;
  e.x0 = 20 * 20;
  e.y0 = 20 * 20;
  e.x1 = 200 * 20;
  e.y1 = 60 * 20;
  e.height = 400;
  e.variable = "statement";
  CShockwaveFlash f;
  Load(f, "field_system.swf", FieldMovie(e, false));
  Canvas c(320, 240);
  f.SetVariable("statement", " ");
  ASSERT_TRUE(c.PaintFrom(f));
  EXPECT_EQ(InkIn(c, 0, 0, 320, 240), 0);
  f.SetVariable("statement", "Sample サンプル and a long tail that runs past the field's right edge");
  ASSERT_TRUE(c.PaintFrom(f));
  EXPECT_GT(InkIn(c, 20, 20, 200, 60), 50);
  EXPECT_EQ(InkIn(c, 0, 0, 20, 240) + InkIn(c, 201, 0, 320, 240) + InkIn(c, 0, 61, 320, 240), 0);
}

}  // namespace

namespace {

// A text whose first record advances by 0x7FFFFFFF twice, then a record without an x offset
// that continues where the first ended.
Bytes OverflowingText(uint16_t id, uint16_t font) {
  BitWriter b;
  b.U16(id);
  Rect(b, 0, 6400, 0, 4800);
  WriteMatrix(b, Matrix{});
  b.U8(8);   // glyph bits
  b.U8(32);  // advance bits
  b.U8(0x80 | 0x08 | 0x04 | 0x01);
  b.U16(font);
  b.U8(255), b.U8(0), b.U8(0);
  b.U16(0);  // x
  b.U16(400);
  b.U8(2);
  for (int i = 0; i < 2; ++i) {
    b.UB(0, 8);
    b.SB(0x7FFFFFFF, 32);
  }
  b.Align();
  b.U8(0x80);  // no offsets: goes on from the end of the first record
  b.U8(1);
  b.UB(1, 8);
  b.SB(-5, 32);
  b.Align();
  b.U8(0);
  return Tag(11, b.out);
}

}  // namespace

TEST(StaticText, AdvancesPastTheCoordinateRangeStopAtItsEnd) {
  const Bytes bytes = Movie(Join({BoxFont(1), OverflowingText(2, 1), PlaceNew(2, 1), ShowFrame()}));
  swf::SWFFileData file;
  std::string error;
  ASSERT_TRUE(swf::ReadSWFBytes(bytes.data(), bytes.size(), file, error)) << error;
  swf::SWFMovie movie;
  ASSERT_TRUE(swf::ParseSWFMovie(file, movie, error)) << error;
  const auto* text = std::get_if<swf::SWFText>(movie.Find(2));
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->records.size(), 2u);
  EXPECT_EQ(text->records[1].x, std::numeric_limits<int32_t>::max());
  // and the movie still paints
  CShockwaveFlash flash;
  Load(flash, "overflowing_text.swf", bytes);
  std::vector<uint32_t> pixels(32 * 32);
  EXPECT_TRUE(flash.Paint(pixels.data(), 32, 32, 32 * 4, 32));
}
