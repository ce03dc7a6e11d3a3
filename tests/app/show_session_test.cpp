// A whole show played through the built program's windows on a virtual X display, the way an
// operator plays it: real mouse clicks and keys at the windows' places, screenshots of the
// output checked at the moments that matter, the files written read back by a fresh program.
//
// VELMORA_SCREENSHOT_DIR, when set, receives the pictures the README shows (start.png: the
// program as it starts; show.png: two layers on the output).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/xvfb_program.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kToolX = 640;        // the tool window's left edge on the screen
constexpr int kPreviewX = 158;     // the preview inside the scene-control pane
constexpr int kPreviewY = 350 + 20;
const QRect kOutput(0, 0, 640, 480);

// Mean of R + G + B over a region, sampled every 4 pixels.
double Brightness(const QImage& shot, const QRect& region) {
  double sum = 0;
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); y += 4)
    for (int x = region.left(); x <= region.right(); x += 4) {
      const QRgb p = shot.pixel(x, y);
      sum += qRed(p) + qGreen(p) + qBlue(p);
      ++n;
    }
  return n ? sum / n : 0.0;
}

// Share of sampled pixels that differ between two shots in a region.
double Changed(const QImage& a, const QImage& b, const QRect& region) {
  int changed = 0, n = 0;
  for (int y = region.top(); y <= region.bottom(); y += 4)
    for (int x = region.left(); x <= region.right(); x += 4) {
      ++n;
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++changed;
    }
  return n ? static_cast<double>(changed) / n : 0.0;
}

// The operator at the keyboard and mouse of one running program.
class Operator {
 public:
  explicit Operator(xvfbprogram::Session& session) : m_session(session) {}

  void Click(int x, int y) { Do("mousemove " + Pos(x, y) + " click 1"); }
  void DoubleClick(int x, int y) { Do("mousemove " + Pos(x, y) + " click --repeat 2 --delay 60 1"); }
  // Keys go to the program's window under the pointer; the output window takes every
  // accelerator of the program, so the pointer rests on it (it is only clicked to rotate).
  void Key(const std::string& keys) {
    Do("mousemove 600 20");
    Do("key --delay 80 " + keys);
  }
  // Keys to whatever window has the focus (an open menu or dialog).
  void Type(const std::string& keys) { Do("key --delay 60 " + keys); }
  void Text(const std::string& text) { Do("type --delay 20 '" + text + "'"); }
  // Opens the tool window's first menu ("ﾌｧｲﾙ") with the mouse.
  void OpenFileMenu() {
    Click(kToolX + 15, m_menuHeight / 2);
    std::this_thread::sleep_for(500ms);
  }
  QImage Shot(const std::string& name) {
    const std::string path = m_session.Screenshot(name);
    return path.empty() ? QImage() : QImage(QString::fromStdString(path));
  }
  bool WaitForWindow(const std::string& name, std::chrono::seconds timeout) {
    return m_session.WaitForWindow(name, timeout);
  }
  bool WaitForNoWindow(const std::string& name, std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (m_session.Run("xdotool search --onlyvisible --name '^" + name + "$' >/dev/null 2>&1") != 0) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }
  bool WaitForExit(std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (!m_session.ProgramRunning()) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  // Finds the menu bar's height from the layer selector's first cell, whose selection frame
  // (green) starts 7 pixels below the pane's top.
  bool FindMenuHeight(const QImage& shot) {
    for (int y = 5; y < 80; ++y) {
      const QRgb p = shot.pixel(kToolX + 8, y);
      if (qRed(p) < 40 && qGreen(p) > 180 && qBlue(p) < 40) {
        m_menuHeight = y - 7;
        return true;
      }
    }
    return false;
  }
  int MenuHeight() const { return m_menuHeight; }
  // A point of the tool window, in the coordinates of its client area below the menu bar.
  int ToolY(int y) const { return m_menuHeight + y; }

 private:
  static std::string Pos(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  void Do(const std::string& command) {
    EXPECT_EQ(0, m_session.Run("xdotool " + command)) << command;
    std::this_thread::sleep_for(150ms);
  }

  xvfbprogram::Session& m_session;
  int m_menuHeight = 22;  // a first guess until the layer selector shows where its pane starts
};

// Cells of the layer selector once the mixer at level 0 is selected: its thirty layers fill
// level 1 in rows of six, pressed closer so that all stay in the pane.
struct Cell {
  int x, y;  // the middle of the cell's upper part, in the pane
};
constexpr Cell kMixer{7 + 16, 7 + 12};
constexpr Cell LevelOneCell(int column) { return {7 + column * 37 + 16, 46 + 12}; }

void SaveShot(const QImage& shot, const char* name) {
  const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  fs::create_directories(dir);
  shot.copy(0, 0, 890, 740).save(QString::fromStdString((fs::path(dir) / name).string()));
}

TEST(ShowSession, AnOperatorPlaysAShowThroughTheWindows) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty())
    GTEST_SKIP() << missing << " is not installed: the show cannot be played on a virtual display";

  char pattern[] = "/tmp/velmora_show_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const fs::path files = pattern;
  const fs::path takeFile = files / "show.tcf";
  QImage finalPane;

  {
    xvfbprogram::Session session(VELMORA_PROGRAM_DIR);
    ASSERT_TRUE(session.Ready()) << session.ProgramLog();
    Operator op(session);
    ASSERT_TRUE(session.WaitForProgramWindows()) << session.ProgramLog();
    const QImage start = op.Shot("start");
    ASSERT_FALSE(start.isNull());
    SaveShot(start, "start.png");
    // Every layer starts hidden: the output is black.
    EXPECT_LT(Brightness(start, kOutput), 6.0);

    // Edit mode, then the mixer selected: its layers are listed below it.
    op.Key("ctrl+m");
    op.Click(kToolX + kMixer.x, 40);
    std::this_thread::sleep_for(400ms);
    const QImage selected = op.Shot("selected");
    ASSERT_TRUE(op.FindMenuHeight(selected)) << "no selection frame on the layer selector's first cell";

    // The mixer and two of its layers shown on the working pos (the preview in edit mode).
    op.DoubleClick(kToolX + kMixer.x, op.ToolY(kMixer.y));
    op.DoubleClick(kToolX + LevelOneCell(0).x, op.ToolY(LevelOneCell(0).y));
    op.DoubleClick(kToolX + LevelOneCell(2).x, op.ToolY(LevelOneCell(2).y));
    std::this_thread::sleep_for(1500ms);
    const QImage preview = op.Shot("preview");
    const QRect previewRect(kToolX + kPreviewX, op.ToolY(kPreviewY), 80, 60);
    // The preview shows the layers; the output still shows nothing.
    EXPECT_GT(Brightness(preview, previewRect), 30.0) << "the preview shows no layer";
    EXPECT_LT(Brightness(preview, kOutput), 6.0) << "the output changed before anything was applied";

    // Applied to the output with the transition (1 second at start).
    op.Key("ctrl+g");
    std::this_thread::sleep_for(2500ms);
    const QImage applied = op.Shot("applied");
    EXPECT_GT(Brightness(applied, kOutput), 20.0) << "the output shows no layer after the apply";
    std::this_thread::sleep_for(300ms);
    const QImage moving = op.Shot("moving");
    EXPECT_GT(Changed(applied, moving, kOutput), 0.05) << "the output does not move";
    SaveShot(moving, "show.png");

    // Play mode; a take recorded in which a layer is hidden on the output by a double click.
    op.Key("ctrl+m");
    op.Key("ctrl+r");
    std::this_thread::sleep_for(800ms);
    op.DoubleClick(kToolX + LevelOneCell(2).x, op.ToolY(LevelOneCell(2).y));
    std::this_thread::sleep_for(800ms);
    op.Key("ctrl+space");  // stop
    std::this_thread::sleep_for(500ms);
    op.Click(kToolX + kMixer.x, op.ToolY(kMixer.y));  // selection back on the mixer
    std::this_thread::sleep_for(300ms);
    const QImage recorded = op.Shot("recorded");

    // Played back: the take's end leaves the layers as they were when it was stopped.
    op.Key("ctrl+space");
    std::this_thread::sleep_for(3000ms);
    const QImage played = op.Shot("played");
    const QRect pane(kToolX, op.ToolY(0), 250, 190);
    EXPECT_LT(Changed(recorded, played, pane), 0.02) << "the layers differ after the playback";
    EXPECT_GT(Brightness(played, kOutput), 20.0);
    finalPane = played.copy(pane);

    // The take stored through the file menu: its save (it has no file yet, so the save dialog
    // opens) or, when that is not offered, "save as", both the second enabled item.
    op.OpenFileMenu();
    op.Type("Down Down Return");
    std::this_thread::sleep_for(1000ms);
    op.Text(takeFile.string());
    op.Type("Return");
    std::this_thread::sleep_for(1000ms);
    op.Type("Return");  // the take's info: stored with the scene bank and the media set as offered
    std::this_thread::sleep_for(1000ms);
    op.Shot("saved");
    EXPECT_TRUE(fs::exists(takeFile)) << "the take was not stored";
    EXPECT_GT(fs::exists(takeFile) ? fs::file_size(takeFile) : 0, 16u);

    // Quit through the menu; any prompt to store a changed file is answered No.
    op.OpenFileMenu();
    op.Type("x");
    for (int prompt = 0; prompt < 3 && session.ProgramRunning(); ++prompt) {
      if (op.WaitForWindow("velmora", 2s)) op.Type("alt+n");
    }
    EXPECT_TRUE(op.WaitForExit(20s)) << "the program did not end from its menu\n" << session.ProgramLog();
    // The settings and the log are written in the program's folder.
    EXPECT_TRUE(fs::exists(session.Root() / "velmora.ini"));
    EXPECT_TRUE(fs::exists(session.Root() / "velmora.log"));
  }

  // A fresh program opens the stored take and plays it to the same end.
  if (fs::exists(takeFile)) {
    xvfbprogram::Session session(VELMORA_PROGRAM_DIR);
    ASSERT_TRUE(session.Ready()) << session.ProgramLog();
    Operator op(session);
    ASSERT_TRUE(session.WaitForProgramWindows()) << session.ProgramLog();
    op.Click(kToolX + kMixer.x, 40);
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(op.FindMenuHeight(op.Shot("fresh")));
    op.OpenFileMenu();
    op.Type("Down Return");
    std::this_thread::sleep_for(1000ms);
    op.Text(takeFile.string());
    op.Type("Return");
    std::this_thread::sleep_for(1000ms);
    op.Key("ctrl+space");
    std::this_thread::sleep_for(3000ms);
    op.Click(kToolX + kMixer.x, op.ToolY(kMixer.y));
    std::this_thread::sleep_for(400ms);
    const QImage replayed = op.Shot("replayed");
    const QRect pane(kToolX, op.ToolY(0), 250, 190);
    EXPECT_LT(Changed(finalPane, replayed.copy(pane), QRect(0, 0, 250, 190)), 0.02)
        << "the fresh program's playback ends with other layers shown";
    EXPECT_GT(Brightness(replayed, kOutput), 20.0);
  }
  std::error_code ignored;
  fs::remove_all(files, ignored);
}

}  // namespace
