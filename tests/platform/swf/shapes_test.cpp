// Shapes painted into 32- and 16-bit canvases: fills, holes, shared edges, curves, lines,
// gradients and the scaling of the stage to the canvas.
#include "swf_test_util.h"

using namespace swftest;

namespace {

const Color kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};
const Color kNavy{0, 0, 128};

// One canvas format: bits per pixel, whether 16-bit pixels pack as 5-6-5 rather than 5-5-5,
// whether rows are stored bottom row first, and the per-channel difference allowed, which is
// larger for 16 bits, where channels lose their low bits.
struct CanvasCase {
  const char* name;
  int bpp;
  bool r565;
  bool bottomUp;
  int tolerance;
};

class SolidRectangle : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(SolidRectangle, PaintsTheRectangleOverTheBackground) {
  const CanvasCase& c = GetParam();
  CShockwaveFlash f;
  Load(f, std::string("rect_") + c.name + ".swf",
       Movie(Join({Background(kNavy), RectShape(1, 40, 40, 120, 100, kRed), PlaceNew(1, 1), ShowFrame()})));
  // The canvas is 320 by 240; red covers 40..120 across and 40..100 down.
  Canvas canvas(320, 240, c.bpp, c.r565, c.bottomUp);
  ASSERT_TRUE(canvas.PaintFrom(f));
  EXPECT_TRUE(Near(canvas.At(80, 70), 0xFF0000, c.tolerance));
  // Just inside the corner, so an off-by-one edge or flipped row order would show.
  EXPECT_TRUE(Near(canvas.At(41, 41), 0xFF0000, c.tolerance));
  EXPECT_TRUE(Near(canvas.At(10, 10), 0x000080, c.tolerance));
  EXPECT_TRUE(Near(canvas.At(80, 110), 0x000080, c.tolerance));  // below the rectangle
  EXPECT_TRUE(Near(canvas.At(319, 239), 0x000080, c.tolerance));
  if (c.bpp == 32) {
    EXPECT_EQ(canvas.mem[3], 0xFF);  // opaque
  }
}

INSTANTIATE_TEST_SUITE_P(Canvases, SolidRectangle,
                         ::testing::Values(CanvasCase{"x8r8g8b8", 32, false, false, 1},
                                           CanvasCase{"x8r8g8b8_bottom_up", 32, false, true, 1},
                                           CanvasCase{"r5g6b5", 16, true, false, 8},
                                           CanvasCase{"x1r5g5b5_bottom_up", 16, false, true, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shapes, SixteenBitPixelsArePackedAsTheCanvasSays) {
  CShockwaveFlash f;
  Load(f, "packing.swf", Movie(Join({Background({255, 255, 255}), RectShape(1, 0, 0, 160, 240, kGreen), PlaceNew(1, 1), ShowFrame()})));
  Canvas c565(320, 240, 16, true), c555(320, 240, 16, false);
  ASSERT_TRUE(c565.PaintFrom(f));
  ASSERT_TRUE(c555.PaintFrom(f));
  uint16_t v;
  // Pixel 10 of row 0 lies in the green half (x below 160), at two bytes a pixel.
  std::memcpy(&v, c565.mem.data() + 10 * 2, 2);
  EXPECT_EQ(v, 0x07E0);  // pure green, six bits
  std::memcpy(&v, c555.mem.data() + 10 * 2, 2);
  EXPECT_EQ(v, 0x03E0);
  // Pixel 300 lies in the white half.
  std::memcpy(&v, c555.mem.data() + 300 * 2, 2);
  EXPECT_EQ(v, 0x7FFF);  // white, top bit clear
}

TEST(Shapes, InnerOutlineOfTheSameFillCutsAHole) {
  ShapeWriter s(1);
  s.Solid(kRed);
  // Coordinates are pixels times 20; the outer square spans 20..220 and the inner one 80..160, so
  // 40 and 200 fall in the ring and 120 in the hole.
  s.Rectangle(20 * 20, 20 * 20, 220 * 20, 220 * 20, 1);
  s.Rectangle(80 * 20, 80 * 20, 160 * 20, 160 * 20, 1);  // same direction: even-odd still holes it
  Canvas c = Painted("hole.swf", Movie(Join({DefineShape(1, s), PlaceNew(1, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(40, 40), 0xFF0000));
  EXPECT_TRUE(Near(c.At(120, 120), kWhite));
  EXPECT_TRUE(Near(c.At(200, 200), 0xFF0000));
}

TEST(Shapes, EdgeSharedByTwoFillsBoundsBoth) {
  ShapeWriter s(1);
  s.Solid(kRed);   // 1
  s.Solid(kBlue);  // 2
  // Move sets the two fill styles for the edges that follow; the shared edge at x 160, from y 40
  // to 200, carries both blue (2) and red (1).
  s.Move(160 * 20, 40 * 20, 2, 1);
  s.LineTo(160 * 20, 200 * 20);  // red on its right-hand side (left on screen), blue on its left
  // The remaining edges close red to the left at 40 and blue to the right at 280, each with one
  // fill.
  s.Move(160 * 20, 200 * 20, 0, 1);
  s.LineTo(40 * 20, 200 * 20);
  s.LineTo(40 * 20, 40 * 20);
  s.LineTo(160 * 20, 40 * 20);
  s.Move(160 * 20, 40 * 20, 0, 2);
  s.LineTo(280 * 20, 40 * 20);
  s.LineTo(280 * 20, 200 * 20);
  s.LineTo(160 * 20, 200 * 20);
  Canvas c = Painted("shared_edge.swf", Movie(Join({DefineShape(1, s), PlaceNew(1, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(100, 120), 0xFF0000));
  EXPECT_TRUE(Near(c.At(220, 120), 0x0000FF));
  // 300 is past the blue box, and y 20 is above both boxes.
  EXPECT_TRUE(Near(c.At(300, 120), kWhite));
  EXPECT_TRUE(Near(c.At(100, 20), kWhite));
}

TEST(Shapes, CurvedEdgesBendTheOutline) {
  // a circle of radius 80 around (160, 120) from four quadratic curves through the square's corners
  ShapeWriter s(1);
  s.Solid(kBlue);
  // Each curve's control point is a corner of the square, so its midpoint lies 0.75 r out on each
  // axis, 60 pixels each way and about 85 pixels from the centre.
  const int cx = 160 * 20, cy = 120 * 20, r = 80 * 20;
  s.Move(cx + r, cy, 0, 1);
  s.CurveTo(cx + r, cy + r, cx, cy + r);
  s.CurveTo(cx - r, cy + r, cx - r, cy);
  s.CurveTo(cx - r, cy - r, cx, cy - r);
  s.CurveTo(cx + r, cy - r, cx + r, cy);
  Canvas c = Painted("curves.swf", Movie(Join({DefineShape(1, s), PlaceNew(1, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(160, 120), 0x0000FF));
  // 230 is 70 pixels right of the centre, inside radius 80.
  EXPECT_TRUE(Near(c.At(230, 120), 0x0000FF));
  // the corner of the bounding square lies outside the curve (a straight outline would fill it)
  EXPECT_TRUE(Near(c.At(88, 48), kWhite));
  // (88, 48) and (232, 192) are 72 pixels out on each axis, beyond the curve's 60 yet inside the
  // square 80..240 by 40..200.
  EXPECT_TRUE(Near(c.At(232, 192), kWhite));
}

TEST(Shapes, LineStylesStrokeTheirEdges) {
  ShapeWriter s(1);
  s.Line(100, kGreen);  // 5 pixels wide
  s.Line(0, kRed);      // a hairline still shows
  // The last argument picks line style 1 (green) for the edge at y 200 and line style 2 (red) for
  // y 100.
  s.Move(20 * 20, 200 * 20, -1, -1, 1);
  s.LineTo(300 * 20, 200 * 20);
  s.Move(20 * 20, 100 * 20, -1, -1, 2);
  s.LineTo(300 * 20, 100 * 20);
  Canvas c = Painted("lines.swf", Movie(Join({DefineShape(1, s), PlaceNew(1, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(160, 200), 0x00FF00));
  // A 5-pixel line centred at 200 covers 198, while 190 lies outside it.
  EXPECT_TRUE(Near(c.At(160, 198), 0x00FF00));
  EXPECT_TRUE(Near(c.At(160, 190), kWhite));
  // A hairline may land on row 99 or 100, so the test takes the lower green value of the two;
  // white would have 255.
  EXPECT_LT(std::min(Channel(c.At(160, 99), 8), Channel(c.At(160, 100), 8)), 200);  // red took some green away
  EXPECT_TRUE(Near(c.At(160, 90), kWhite));
}

TEST(Shapes, LinearGradientRunsAcrossItsSquare) {
  ShapeWriter s(1);
  // the gradient square (-16384..16384) mapped onto the stage width
  s.Gradient(false, ScaleTranslate(6400.0 / 32768, 6400.0 / 32768, 3200, 2400), {{0, kRed}, {255, kBlue}});
  s.Rectangle(0, 0, 6400, 4800, 1);
  Canvas c = Painted("linear.swf", Movie(Join({DefineShape(1, s), PlaceNew(1, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(1, 120), 0xFF0000, 6));
  EXPECT_TRUE(Near(c.At(318, 120), 0x0000FF, 6));
  // Halfway across gives equal red and blue, 0x80 each; a quarter across gives 0xC0 red and 0x40
  // blue.
  EXPECT_TRUE(Near(c.At(160, 10), 0x800080, 6));
  EXPECT_TRUE(Near(c.At(80, 10), 0xC00040, 6));
}

TEST(Shapes, RadialGradientSpreadsFromItsCentre) {
  ShapeWriter s(3);
  // The 16384 radius of the gradient square, scaled by 2000/16384, becomes 2000, or 100 pixels,
  // centred in the middle of the stage.
  s.Gradient(true, ScaleTranslate(2000.0 / 16384, 2000.0 / 16384, 160 * 20, 120 * 20),
             {{0, {255, 255, 255}}, {255, {0, 0, 0}}});
  s.Rectangle(0, 0, 6400, 4800, 1);
  Canvas c = Painted("radial.swf", Movie(Join({DefineShape(1, s, 3), PlaceNew(1, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(160, 120), 0xFFFFFF, 6));
  // 50 pixels out is halfway between white and black.
  EXPECT_TRUE(Near(c.At(210, 120), 0x808080, 8));
  EXPECT_TRUE(Near(c.At(160, 20), 0x000000, 3));   // 100 px out: the last stop
  EXPECT_TRUE(Near(c.At(300, 230), 0x000000, 3));  // padded beyond
}

TEST(Shapes, TranslucentFillsOfShape3BlendOverWhatIsBelow) {
  // Alpha 128 on a shape-3 fill blends about half blue into white, giving about 0x7F7FFF.
  Canvas c = Painted("alpha.swf", Movie(Join({Background({255, 255, 255}), RectShape(1, 0, 0, 320, 240, {0, 0, 255, 128}, 3), PlaceNew(1, 1), ShowFrame()})));
  EXPECT_TRUE(Near(c.At(100, 100), 0x7F7FFF, 2));
}

TEST(Shapes, StageKeepsItsProportionsInTheCanvas) {
  // a 160 x 40 stage in a 320 x 240 canvas: scaled by 2 to 320 x 80, centred, background around
  CShockwaveFlash f;
  Load(f, "wide.swf",
       Movie(Join({Background(kNavy), RectShape(1, 0, 0, 160, 40, kRed), PlaceNew(1, 1), ShowFrame()}), false, 160, 40));
  Canvas c(320, 240);
  ASSERT_TRUE(c.PaintFrom(f));
  EXPECT_TRUE(Near(c.At(160, 120), 0xFF0000));
  // The scaled stage fills rows 80..160 after centring, with (240 - 80) / 2 = 80 rows above, so
  // (2, 82) is inside and rows 78 and 162 show the background.
  EXPECT_TRUE(Near(c.At(2, 82), 0xFF0000));
  EXPECT_TRUE(Near(c.At(160, 78), 0x000080));
  EXPECT_TRUE(Near(c.At(160, 162), 0x000080));
  EXPECT_EQ(f.GetBackgroundColor(), static_cast<COLORREF>(RGB(0, 0, 128)));
}

// Objects Cairo cannot draw are left out without spoiling what is drawn after them.
TEST(Shapes, UndrawableObjectsLeaveTheRestDrawn) {
  EditText noSize;
  noSize.font = 1;
  noSize.height = 0;
  noSize.text = "A";
  // Each case puts something undrawable below a red square at 100..200: a zero scale, text of
  // height 0, and a bitmap 40000 pixels wide.
  const std::pair<const char*, Bytes> cases[] = {
      {"squashed_to_nothing", Join({RectShape(1, 0, 0, 320, 240, kBlue), PlaceNew(1, 1, ScaleTranslate(0, 0, 0, 0))})},
      {"text_of_no_size", Join({DefineFont2(1, "F", {{'A', BoxGlyph(0, -800, 800, 0), 1000}}), DefineEditText(3, noSize), PlaceNew(3, 1)})},
      {"bitmap_too_wide", Join({DefineBitsLossless(4, false, 5, 40000, 1, Bytes(40000 * 4, 0)),
                                BitmapRect(1, 4, 0, 0, 320, 240, 1), PlaceNew(1, 1)})},
  };
  for (const auto& [name, below] : cases) {
    SCOPED_TRACE(name);
    Canvas c = Painted(std::string(name) + ".swf",
                       Movie(Join({below, RectShape(2, 100, 100, 200, 200, kRed), PlaceNew(2, 2), ShowFrame()})));
    EXPECT_TRUE(Near(c.At(150, 150), 0xFF0000));
    // (20, 20) stays white, so the undrawable object left no marks there, such as the full-canvas
    // blue of the first case.
    EXPECT_TRUE(Near(c.At(20, 20), kWhite));
  }
}

TEST(Paint, RefusesUnusableCanvasesAndLeavesThemUntouched) {
  CShockwaveFlash none;
  Canvas c(32, 24);
  EXPECT_FALSE(c.PaintFrom(none));  // no movie
  // The canvas memory keeps its starting bytes, 0xCD here.
  EXPECT_EQ(c.mem[0], 0xCD);

  CShockwaveFlash f;
  Load(f, "paint_args.swf", Movie(Join({RectShape(1, 0, 0, 10, 10, kRed), PlaceNew(1, 1), ShowFrame()})));
  std::vector<uint8_t> buf(32 * 24 * 4, 0xCD);
  // Paint takes the buffer, width, height, row stride in bytes and bits per pixel.
  EXPECT_FALSE(f.Paint(buf.data(), 32, 24, 32 * 4, 24));      // 24 bits are not a canvas format here
  EXPECT_FALSE(f.Paint(buf.data(), 32, 24, 32 * 4 - 1, 32));  // rows overlap
  EXPECT_FALSE(f.Paint(nullptr, 32, 24, 32 * 4, 32));
  EXPECT_FALSE(f.Paint(buf.data(), 0, 24, 32 * 4, 32));
  // None of the refused calls wrote into the buffer.
  EXPECT_EQ(buf[0], 0xCD);
  // With valid arguments the same buffer paints.
  EXPECT_TRUE(f.Paint(buf.data(), 32, 24, 32 * 4, 32));
}

}  // namespace
