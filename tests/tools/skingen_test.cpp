// The skin the build draws: every piece the control panel blits is there and usable.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DIBImage.h"
#include "SkinLayout.h"

namespace {

using namespace skin;

// kWhitePixel marks pixels outside a button's shape, and kKeyPixel is the transparent key colour
// of sprites. Both are compared after At drops the top byte.
constexpr DWORD kWhitePixel = 0xFFFFFF;
constexpr DWORD kKeyPixel = 0xFF0099;

class SkinFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT failure here ends the test before its body runs; TearDown deselects the surface
    // that SetUp selected.
    ASSERT_TRUE(m_skin.LoadFromFile(VELMORA_PROGRAM_DIR "/Skin/Skin.bmp"));
    m_surface = m_skin.SelectIntoDC();
    ASSERT_NE(m_surface, nullptr);
  }
  void TearDown() override { m_skin.DeselectFromDC(); }

  DWORD At(int x, int y) const { return m_surface->GetColor(x, y) & 0xFFFFFF; }
  // Pixels are collected row by row, top to bottom, left to right.
  std::vector<DWORD> Cell(int x, int y, int w, int h) const {
    std::vector<DWORD> pixels;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) pixels.push_back(At(i, j));
    return pixels;
  }

  CDIBImage m_skin;
  DIBSurface* m_surface = nullptr;
};

TEST_F(SkinFileTest, HasTheSizeThePlacesNeed) {
  EXPECT_EQ(m_skin.GetWidth(), kWidth);
  EXPECT_EQ(m_skin.GetHeight(), kHeight);
  EXPECT_EQ(m_skin.GetBitCount(), 24);
}

TEST_F(SkinFileTest, EveryButtonStripShowsEachStateInsideItsShape) {
  struct Named {
    const char* name;
    Strip strip;
    int rows;  // rows of each cell the button shows
  };
  const std::vector<Named> strips = {
      {"screen window", kScreenModeWindow, 42}, {"screen full", kScreenModeFull, 42},
      {"scene window", kSceneWindowToggle, 16}, {"tool window", kToolWindowToggle, 58},
      {"record", kRecord, 20},                  {"stop", kStop, 20},
      {"play", kPlay, 20},                      {"loop on", kLoopOn, 20},
      {"loop off", kLoopOff, 20},               {"open", kOpenFile, 20},
      {"tap", kTap, 43},                        {"tempo up", kTempoUp, 9},
      {"tempo down", kTempoDown, 9},            {"assign 1", kAssign[0], 26},
      {"assign 2", kAssign[1], 26},             {"assign 3", kAssign[2], 26},
      {"store", kStore, 17},                    {"clear", kClear, 17},
      {"scene menu", kSceneMenu, 17},           {"media menu", kMediaMenu, 17},
      {"category", kCategory, 17},              {"scroll up", kScrollUp, 13},
      {"scroll down", kScrollDown, 13},         {"apply", kApply, 20},
      {"play mode on", kPlayModeOn, 20},        {"play mode off", kPlayModeOff, 20},
      {"value label", kRowLabel, 26},
  };
  for (const Named& s : strips) {
    // Each strip holds five cells of width w side by side: states 0..3, then a shape cell at 4.
    // More than 80% of the shape cell must be non-white.
    const std::vector<DWORD> shape = Cell(s.strip.x + 4 * s.strip.w, s.strip.y, s.strip.w, s.rows);
    std::size_t inside = 0;
    for (DWORD p : shape) inside += p != kWhitePixel;
    EXPECT_GT(inside, shape.size() * 8 / 10) << s.name << ": the shape covers the key";
    std::vector<std::vector<DWORD>> states;
    for (int k = 0; k < 4; ++k) states.push_back(Cell(s.strip.x + k * s.strip.w, s.strip.y, s.strip.w, s.rows));
    // Every state cell must differ from the normal one, and the normal cell needs more than three
    // colours so that it is a picture and not a flat fill.
    for (int k = 1; k < 4; ++k) EXPECT_NE(states[0], states[static_cast<std::size_t>(k)]) << s.name << " state " << k;
    const std::set<DWORD> colours(states[0].begin(), states[0].end());
    EXPECT_GT(colours.size(), 3u) << s.name << ": the normal cell has a picture";
  }
}

TEST_F(SkinFileTest, SpritesStandOnTheKeyColour) {
  struct Named {
    const char* name;
    Box box;
  };
  // The hover thumb is the cell just right of kRowThumb.
  const std::vector<Named> sprites = {
      {"sound lamp", kSoundLamp},           {"mouse lamp", kMouseLamp},
      {"check off", kCheckOff},             {"check on", kCheckOn},
      {"scroll thumb", kScrollThumb},       {"scroll thumb hover", kScrollThumbHover},
      {"value thumb", kRowThumb},           {"transition thumb", kTransitionThumb},
      {"value thumb hover", {kRowThumb.x + kRowThumb.w, kRowThumb.y, kRowThumb.w, kRowThumb.h}},
  };
  for (const Named& s : sprites) {
    const std::vector<DWORD> pixels = Cell(s.box.x, s.box.y, s.box.w, s.box.h);
    std::size_t keyed = 0;
    // A sprite needs some key pixels, but under four fifths of it, and its top-left pixel must be
    // the key.
    for (DWORD p : pixels) keyed += p == kKeyPixel;
    EXPECT_GT(keyed, 0u) << s.name;
    EXPECT_LT(keyed, pixels.size() * 4 / 5) << s.name << ": the sprite shows something";
    // The slider thumbs are keyed by their top-left pixel.
    EXPECT_EQ(At(s.box.x, s.box.y), kKeyPixel) << s.name;
  }
}

TEST_F(SkinFileTest, DigitsAndLampsAreDistinct) {
  std::set<std::vector<DWORD>> digits;
  // The digits are 5 by 9 cells laid side by side from kDigit0; a set of ten cells means no two
  // digits are the same.
  for (int d = 0; d < 10; ++d) digits.insert(Cell(kDigit0.x + 5 * d, kDigit0.y, 5, 9));
  EXPECT_EQ(digits.size(), 10u);
  for (const Box& lit : {kSegmentLow, kSegmentHigh}) {
    // A lit segment contains no black pixel, and the low and high segments differ in their
    // top-left 5 by 6 pixels.
    for (DWORD p : Cell(lit.x, lit.y, lit.w, lit.h)) EXPECT_NE(p, 0u) << "a lit segment has no black";
  }
  EXPECT_NE(Cell(kSegmentLow.x, kSegmentLow.y, 5, 6), Cell(kSegmentHigh.x, kSegmentHigh.y, 5, 6));
}

TEST(SplashFileTest, IsAn8BitPictureOfTheSplashSize) {
  CDIBImage splash;
  ASSERT_TRUE(splash.LoadFromFile(VELMORA_SPLASH_BMP));
  EXPECT_EQ(splash.GetWidth(), kSplashWidth);
  EXPECT_EQ(splash.GetHeight(), kSplashHeight);
  EXPECT_EQ(splash.GetBitCount(), 8);
  // The splash is an 8-bit picture with a full 256-entry colour table.
  EXPECT_EQ(splash.GetColorEntries(), 256);
}

}  // namespace
