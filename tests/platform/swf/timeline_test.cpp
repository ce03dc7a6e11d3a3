// Timelines: frames and steps, the display-list commands, stop actions, sprites, and the same
// movie stored plain and compressed.
#include "swf_test_util.h"

using namespace swftest;

namespace {

const Color kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

// The parameter says whether the movie is stored compressed, so every check below runs once for
// the plain file and once for the compressed one.
class TwoFrameAnimation : public ::testing::TestWithParam<bool> {};

TEST_P(TwoFrameAnimation, StepsRewindsAndGoesToFrames) {
  bool compressed = GetParam();
  // Frame 1 moves depth 1 right by 200 * 20 twips, which is 200 px, so the 40 px square goes from
  // 0..40 to 200..240 and is sampled at x = 20 and x = 220. The rate 0x0C80, read as 8.8 fixed
  // point, is 12 + 128/256 = 12.5, which is what GetFrameRate must return.
  Bytes movie = Movie(Join({RectShape(1, 0, 0, 40, 40, kRed), PlaceNew(1, 1), ShowFrame(),
                            MoveTo(1, Translate(200 * 20, 0)), ShowFrame()}),
                      compressed, 320, 240, 0x0C80, 2);
  // The signature's first byte tells the storage: 'C' for the compressed movie, 'F' for the plain
  // one.
  ASSERT_EQ(movie[0], compressed ? 'C' : 'F');
  CShockwaveFlash f;
  Load(f, compressed ? "anim_cws.swf" : "anim_fws.swf", movie);
  EXPECT_EQ(f.GetTotalFrames(), 2);
  EXPECT_FLOAT_EQ(f.GetFrameRate(), 12.5f);
  Canvas c(320, 240);
  // Repaints before sampling, so each check sees the frame just reached. It returns the assertion
  // result, so the caller's EXPECT reports the pixel it got.
  auto redAt = [&](int x) {
    EXPECT_TRUE(c.PaintFrom(f));
    return Near(c.At(x, 20), 0xFF0000);
  };
  EXPECT_EQ(f.CurrentFrame(), 0);
  EXPECT_TRUE(redAt(20));
  EXPECT_TRUE(Near(c.At(220, 20), kWhite));
  f.Forward();
  EXPECT_EQ(f.CurrentFrame(), 1);
  EXPECT_TRUE(redAt(220));
  EXPECT_TRUE(Near(c.At(20, 20), kWhite));
  // Forward at the last frame does not wrap to frame 0.
  f.Forward();  // the last frame holds
  EXPECT_EQ(f.CurrentFrame(), 1);
  f.Rewind();
  EXPECT_EQ(f.CurrentFrame(), 0);
  EXPECT_TRUE(redAt(20));
  f.GotoFrame(1);
  EXPECT_TRUE(redAt(220));
  // Out-of-range targets are clamped: 99 lands on the last frame (1) and -5 lands on frame 0.
  f.GotoFrame(99);
  EXPECT_EQ(f.CurrentFrame(), 1);
  f.GotoFrame(-5);
  EXPECT_EQ(f.CurrentFrame(), 0);
  EXPECT_TRUE(redAt(20));
}

INSTANTIATE_TEST_SUITE_P(Storage, TwoFrameAnimation, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Compressed" : "Plain"; });

TEST(DisplayList, PlaceRemoveReplaceTransformAndDepthOrder) {
  // Move with a character on an occupied depth swaps what is shown there while keeping the
  // placement, so in frame 2 green stands where red was.
  Place replace;
  replace.depth = 1;
  replace.move = true;
  replace.character = 3;
  Place tint;
  tint.depth = 1;
  tint.move = true;
  tint.hasCx = true;
  // Multipliers of 0 clear red, green and blue while 256 keeps alpha. The add of 255 on red then
  // turns the green square fully red in frame 3.
  tint.mult = {0, 0, 0, 256};
  tint.add = {255, 0, 0, 0};
  Bytes movie = Movie(Join({
      RectShape(1, 0, 0, 100, 100, kRed), RectShape(2, 50, 50, 150, 150, kBlue), RectShape(3, 0, 0, 100, 100, kGreen),
      PlaceNew(2, 2), PlaceNew(1, 1), ShowFrame(),  // frame 0: blue above red, whatever the order of placing
      RemoveObject2(2), ShowFrame(),                // frame 1
      PlaceObject2(replace), ShowFrame(),           // frame 2: green replaces red
      PlaceObject2(tint), ShowFrame(),              // frame 3: tinted to red
      RemoveObject(3, 1), PlaceObject1(1, 3, ScaleTranslate(0.5, 0.5, 200 * 20, 0)), ShowFrame(),  // frame 4
  }));
  CShockwaveFlash f;
  Load(f, "display_list.swf", movie);
  ASSERT_EQ(f.GetTotalFrames(), 5);
  Canvas c(320, 240);
  struct Expect {
    int x, y;
    uint32_t rgb;
  };
  // Frame 0 shows blue at (75, 75) because depth 2 draws above depth 1, though it was placed
  // first. In frame 4 the red square, at half size from x = 200 px, is 50 px wide, so x = 225 is
  // inside and x = 260 outside.
  const std::vector<std::vector<Expect>> frames = {
      {{25, 25, 0xFF0000}, {75, 75, 0x0000FF}, {140, 140, 0x0000FF}},
      {{25, 25, 0xFF0000}, {75, 75, 0xFF0000}, {140, 140, kWhite}},
      {{25, 25, 0x00FF00}, {75, 75, 0x00FF00}},
      {{25, 25, 0xFF0000}},
      {{25, 25, kWhite}, {225, 25, 0xFF0000}, {260, 25, kWhite}},
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    if (i > 0) f.Forward();
    ASSERT_EQ(f.CurrentFrame(), static_cast<LONG>(i));
    ASSERT_TRUE(c.PaintFrom(f));
    for (const Expect& e : frames[i]) EXPECT_TRUE(Near(c.At(e.x, e.y), e.rgb)) << e.x << "," << e.y;
  }
  // If the list were only patched forward, frame 4's square at x = 225 would remain. Red at (75,
  // 75) and white at 225 show it was rebuilt from the start.
  f.GotoFrame(1);  // going back rebuilds the list
  ASSERT_TRUE(c.PaintFrom(f));
  EXPECT_TRUE(Near(c.At(75, 75), 0xFF0000));
  EXPECT_TRUE(Near(c.At(225, 25), kWhite));
}

TEST(Timeline, StopActionHoldsTheRootUntilMovedByHand) {
  Bytes movie = Movie(Join({RectShape(1, 0, 0, 40, 40, kRed), PlaceNew(1, 1), ShowFrame(),  // 0
                            StopAction(), ShowFrame(),                                      // 1
                            ShowFrame()}));                                                 // 2
  CShockwaveFlash f;
  Load(f, "stop.swf", movie);
  ASSERT_EQ(f.GetTotalFrames(), 3);
  // The stop runs on entering frame 1, so the next Forwards leave the root there. GotoFrame still
  // moves it. After Rewind the stop runs again when frame 1 is entered anew.
  f.Forward();
  EXPECT_EQ(f.CurrentFrame(), 1);
  f.Forward();
  f.Forward();
  EXPECT_EQ(f.CurrentFrame(), 1);
  f.GotoFrame(2);
  EXPECT_EQ(f.CurrentFrame(), 2);
  f.Rewind();
  f.Forward();
  EXPECT_EQ(f.CurrentFrame(), 1);
}

TEST(Sprites, PlayTheirOwnTimelineInsideTheRoot) {
  Place tinted;  // the root places the sprite moved right and with green taken away
  tinted.character = 10;
  tinted.depth = 1;
  tinted.hasMatrix = true;
  tinted.matrix = Translate(100 * 20, 0);
  // The sprite's three frames show red, blue and blue. Looping brings red back at step 3 of the
  // sequence below. It is sampled at x = 120 because the root places it 100 px right.
  Bytes sprite = DefineSprite(10, 3,
                              Join({PlaceNew(1, 1), ShowFrame(),                     // red
                                    RemoveObject2(1), PlaceNew(2, 1), ShowFrame(),  // blue
                                    ShowFrame()}));                                 // blue again
  Bytes movie = Movie(Join({RectShape(1, 0, 0, 40, 40, kRed), RectShape(2, 0, 0, 40, 40, kBlue), sprite,
                            PlaceObject2(tinted), StopAction(), ShowFrame()}));
  CShockwaveFlash f;
  Load(f, "sprite.swf", movie);
  EXPECT_EQ(f.GetTotalFrames(), 1);
  Canvas c(320, 240);
  const uint32_t sequence[] = {0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000, 0x0000FF};
  for (size_t i = 0; i < std::size(sequence); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    if (i > 0) f.Forward();  // the root is stopped; the sprite goes on and loops
    EXPECT_EQ(f.CurrentFrame(), 0);
    ASSERT_TRUE(c.PaintFrom(f));
    EXPECT_TRUE(Near(c.At(120, 20), sequence[i]));
    EXPECT_TRUE(Near(c.At(20, 20), kWhite));
  }
}

TEST(Sprites, ColourTransformReachesThroughTheSprite) {
  Place p;
  p.character = 10;
  p.depth = 1;
  p.hasCx = true;
  // A multiplier of 0 on blue and an add of 255 on green turn the blue square inside the sprite
  // into pure green. This shows the placement's transform reaches the sprite's children.
  p.mult = {256, 256, 0, 256};
  p.add = {0, 255, 0, 0};
  Bytes movie = Movie(Join({RectShape(1, 0, 0, 40, 40, kBlue), DefineSprite(10, 1, Join({PlaceNew(1, 1), ShowFrame()})),
                            PlaceObject2(p), ShowFrame()}));
  Canvas c = Painted("sprite_cx.swf", movie);
  EXPECT_TRUE(Near(c.At(20, 20), 0x00FF00));
}

TEST(Sprites, SpritePlacingItselfStaysBounded) {
  // each level places two copies of itself: without a bound this never ends
  Bytes sprite = DefineSprite(10, 2, Join({PlaceNew(1, 1), PlaceNew(10, 2, ScaleTranslate(0.5, 0.5, 0, 0)),
                                           PlaceNew(10, 3, ScaleTranslate(0.5, 0.5, 100, 0)), ShowFrame(), ShowFrame()}));
  // The test asks only that stepping and painting return, with the depth-1 red square still drawn
  // after three steps.
  Bytes movie = Movie(Join({RectShape(1, 0, 0, 40, 40, kRed), sprite, PlaceNew(10, 1), ShowFrame()}));
  CShockwaveFlash f;
  Load(f, "self_sprite.swf", movie);
  Canvas c(320, 240);
  for (int i = 0; i < 3; ++i) {
    f.Forward();
    ASSERT_TRUE(c.PaintFrom(f));
  }
  EXPECT_TRUE(Near(c.At(20, 20), 0xFF0000));
}

TEST(Timeline, MovieWithoutShowFrameStillShowsItsContent) {
  CShockwaveFlash f;
  // No ShowFrame tag is written, yet one frame is expected and its placed square must still paint.
  Load(f, "no_showframe.swf", Movie(Join({RectShape(1, 0, 0, 40, 40, kRed), PlaceNew(1, 1)}), false, 320, 240, 0x0C00, 1));
  EXPECT_EQ(f.GetTotalFrames(), 1);
  Canvas c(320, 240);
  ASSERT_TRUE(c.PaintFrom(f));
  EXPECT_TRUE(Near(c.At(20, 20), 0xFF0000));
}

}  // namespace
