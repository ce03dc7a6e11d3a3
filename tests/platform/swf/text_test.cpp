// Text: static text with glyph fonts, and text fields bound to a root variable drawn with the
// movie's glyphs or a system font.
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
