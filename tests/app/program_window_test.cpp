// The built program on a virtual X display: its windows stand where they belong and show the
// skin, and a click on the menu bar opens the menu with the program's texts.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "xvfb_shots.h"

namespace {

struct Region {
  const char* name;
  QRect screen;  // where the window is on the screen
  QPoint skin;   // the skin point its top-left shows
};

// Share of sampled pixels of the region equal to the skin at the same offset (within a few
// levels: the scene grid's empty cells are a copy of the skin at a lower colour depth), and the
// number of distinct colours among them.
double SkinShare(const QImage& shot, const QImage& skin, const QRect& screen, QPoint skinAt, int* colours) {
  int same = 0, total = 0;
  std::set<QRgb> seen;
  for (int y = 0; y < screen.height(); y += 5)
    for (int x = 0; x < screen.width(); x += 5) {
      const QRgb shown = shot.pixel(screen.x() + x, screen.y() + y) & 0xFFFFFF;
      seen.insert(shown);
      ++total;
      const QRgb want = skin.pixel(skinAt.x() + x, skinAt.y() + y);
      if (std::abs(qRed(shown) - qRed(want)) <= 8 && std::abs(qGreen(shown) - qGreen(want)) <= 8 &&
          std::abs(qBlue(shown) - qBlue(want)) <= 8)
        ++same;
    }
  if (colours) *colours = static_cast<int>(seen.size());
  return total ? static_cast<double>(same) / total : 0.0;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ProgramWindows, ShowTheSkinAtTheirPlacesAndOpenTheMenu) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR);
  ASSERT_TRUE(session.Ready()) << session.Logs();
  ASSERT_TRUE(xvfbprogram::WaitForPaintedProgramWindows(session));

  const QImage shot = xvfbprogram::Shot(session, "windows");
  ASSERT_FALSE(shot.isNull());
  shot.save("program_windows.png");
  const QImage skin(QString::fromStdString(std::string(VELMORA_PROGRAM_DIR) + "/Skin/Skin.bmp"));
  ASSERT_FALSE(shot.isNull());
  ASSERT_FALSE(skin.isNull());

  // The take-player and scene-select windows show their skin pictures 1:1 (their controls, drawn
  // from other pieces of the skin, cover part of them).
  const Region popups[] = {{"take player", QRect(0, 480, 640, 90), QPoint(0, 480)},
                           {"scene select", QRect(0, 570, 640, 170), QPoint(0, 570)}};
  for (const Region& region : popups) {
    int colours = 0;
    const double share = SkinShare(shot, skin, region.screen, region.skin, &colours);
    EXPECT_GT(share, 0.5) << region.name;
    EXPECT_GT(colours, 8) << region.name << " is a flat colour";
  }
  // The tool window at (640, 0)-(890, 740): its panes below the menu bar show the skin's
  // picture of the tool window, whatever height the menu bar has here.
  double best = 0.0;
  int colours = 0;
  for (int bar = 10; bar <= 40; ++bar) {
    for (int offset = 10; offset <= 40; ++offset) {
      int seen = 0;
      const double share = SkinShare(shot, skin, QRect(640, bar, 250, 700 - bar), QPoint(640, offset), &seen);
      if (share > best) {
        best = share;
        colours = seen;
      }
    }
  }
  EXPECT_GT(best, 0.5) << "tool window";
  EXPECT_GT(colours, 8) << "the tool window is a flat colour";

  // A click on the first menu of the bar opens it with the command texts.
  ASSERT_EQ(0, session.Run("xdotool mousemove 655 8 click 1"));
  const auto menuPixels = [&](const QImage& menuShot) {
    int changed = 0;
    for (int y = 30; y < 300; y += 4)
      for (int x = 645; x < 800; x += 4)
        if (menuShot.pixel(x, y) != shot.pixel(x, y)) ++changed;
    return changed;
  };
  const QImage menuShot =
      xvfbprogram::ShotWhen(session, "menu", [&](const QImage& s) { return menuPixels(s) > 300; });
  ASSERT_FALSE(menuShot.isNull());
  menuShot.save("program_menu.png");
  EXPECT_GT(menuPixels(menuShot), 300) << "no menu opened below the menu bar";
  session.Run("xdotool key Escape");

  const std::vector<std::string> lines = ReadLines(session.MenuLog());
  ASSERT_FALSE(lines.empty()) << "the program logged no opened menu";
  EXPECT_EQ("ﾌｧｲﾙ(&F)", lines[0]);
  const std::vector<std::string> expected = {"\tﾃｲｸを開く...",  "\tﾃｲｸの保存", "\tﾃｲｸに名前を付けて保存...",
                                             "\tｼｰﾝを開く...",  "\tｼｰﾝの保存", "\tｼｰﾝに名前を付けて保存...",
                                             "\tﾒﾃﾞｨｱを開く...", "\tﾒﾃﾞｨｱの保存", "\tﾒﾃﾞｨｱに名前を付けて保存...",
                                             "\tﾑｰﾋﾞｰ出力...",  "\t環境設定...", "\tｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"};
  ASSERT_GE(lines.size(), expected.size() + 1);
  EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + expected.size()));
  EXPECT_TRUE(session.ProgramRunning());
}

}  // namespace
