// The built program on a virtual X display: double clicks on layer icons in the layer selector
// show the blur mixer and its first layer on the output, which was black before.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "xvfb_shots.h"

namespace {

// Share of sampled pixels of the output window (0, 0)-(640, 480) that are not black.
double LitShare(const QImage& shot) {
  int lit = 0, total = 0;
  for (int y = 0; y < 480; y += 4)
    for (int x = 0; x < 640; x += 4, ++total)
      if ((shot.pixel(x, y) & 0xFFFFFF) != 0) ++lit;
  return static_cast<double>(lit) / total;
}

// Where the tool window's client area begins: below a menu bar whose height depends on the
// style, found where the property editor's background matches the skin best.
int ClientTop(const QImage& shot, const QImage& skin) {
  constexpr int kSkinMenuOffset = 19;
  int best = 0, bestSame = -1;
  for (int bar = 0; bar <= 40; ++bar) {
    int same = 0;
    for (int y = 0; y < 160; y += 3)
      for (int x = 0; x < 250; x += 3)
        if ((shot.pixel(640 + x, bar + 190 + y) & 0xFFFFFF) ==
            (skin.pixel(640 + x, kSkinMenuOffset + 190 + y) & 0xFFFFFF))
          ++same;
    if (same > bestSame) bestSame = same, best = bar;
  }
  return best;
}

TEST(ProgramLayerSelector, DoubleClickedIconsShowTheirLayersOnTheOutput) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR);
  ASSERT_TRUE(session.Ready()) << session.Logs();
  ASSERT_TRUE(xvfbprogram::WaitForPaintedProgramWindows(session));

  const QImage shot = xvfbprogram::Shot(session, "before");
  const QImage skin(QString::fromStdString(std::string(VELMORA_PROGRAM_DIR) + "/Skin/Skin.bmp"));
  ASSERT_FALSE(shot.isNull());
  ASSERT_FALSE(skin.isNull());
  EXPECT_EQ(LitShare(shot), 0.0) << "every layer starts hidden";

  // The program starts in play mode: a double click switches pos 0, the output. Level 0 holds
  // the blur mixer; once it is selected, level 1 lists its layers, the first being GWheel.
  const int top = ClientTop(shot, skin);
  const auto doubleClick = [&](int x, int y) {
    return session.Run("xdotool mousemove " + std::to_string(640 + x) + " " + std::to_string(top + y) +
                       " click --repeat 2 --delay 60 1");
  };
  // the selector's marks of icons shown on the output, in its first cell and the one below
  const auto marked = [&](const QImage& s, int rows) {
    int count = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < 60; ++x)
        if ((s.pixel(640 + x, top + y) & 0xFFFFFF) == 0xDCDC00) ++count;
    return count;
  };
  ASSERT_EQ(0, doubleClick(7 + 16, 7 + 16));
  // the mixer is marked, and level 1 lists its layers
  xvfbprogram::ShotWhen(
      session, "mixer",
      [&](const QImage& s) { return marked(s, 40) > 20 && xvfbprogram::Painted(s, QRect(640, top + 42, 60, 36)); });
  ASSERT_EQ(0, doubleClick(7 + 16, 46 + 16));

  const QImage shown = xvfbprogram::ShotWhen(
      session, "after", [&](const QImage& s) { return LitShare(s) > 0.01 && marked(s, 80) > 40; });
  ASSERT_FALSE(shown.isNull());
  shown.save("program_layer_click.png");
  EXPECT_GT(LitShare(shown), 0.01) << "the output stayed black (client area at y " << top << ")";
  // the selector marks both icons as shown on the output
  EXPECT_GT(marked(shown, 80), 40);
  EXPECT_TRUE(session.ProgramRunning());
}

}  // namespace
