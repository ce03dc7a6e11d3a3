// The built program on a virtual X display, played as an operator would: a layer shown, a blend
// of four seconds chosen, the scene stored on the grid, the layer hidden again, and the scene
// recalled with a double click: the output fades the scene in over several frames. And a scene
// key pressed right behind the store button recalls what the store took.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <optional>

#include <signal.h>
#include <sys/wait.h>

#include "xvfb_operator.h"
#include "xvfb_shots.h"

namespace {

using namespace std::chrono_literals;

using xvfbprogram::Brightness;

// The tool window's menu bar height: where its panes' picture lines up with the skin.
int MenuBarHeight(const QImage& shot, const QImage& skin) {
  int best = -1, bestSame = -1;
  for (int bar = 10; bar <= 40; ++bar) {
    int same = 0;
    for (int y = 360; y < 440; y += 3)
      for (int x = 0; x < 250; x += 3)
        if ((shot.pixel(640 + x, bar + y) & 0xFFFFFF) == (skin.pixel(640 + x, 19 + y) & 0xFFFFFF)) ++same;
    if (same > bestSame) bestSame = same, best = bar;
  }
  return best;
}

// The program started on its display with its windows painted, and the skin they are drawn from.
class ShowProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = xvfbprogram::MissingXTool();
    if (!missing.empty())
      GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
    m_session.emplace(VELMORA_PROGRAM_DIR);
    ASSERT_TRUE(m_session->Ready()) << m_session->Logs();
    ASSERT_TRUE(xvfbprogram::WaitForPaintedProgramWindows(*m_session));
    skin = QImage(QString::fromStdString(std::string(VELMORA_PROGRAM_DIR) + "/Skin/Skin.bmp"));
    ASSERT_FALSE(skin.isNull());
  }
  // The pause after each click keeps the next one from reading as part of a double click; what a
  // click does is waited for in the screenshots.
  void Click(int x, int y, int times = 1) {
    m_session->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
                   std::to_string(times) + " --delay 60 1");
    std::this_thread::sleep_for(400ms);
  }

  std::optional<xvfbprogram::Session> m_session;
  QImage skin;
};

TEST_F(ShowProgram, SceneStoredOnTheGridIsRecalledWithItsBlend) {
  xvfbprogram::Session& session = *m_session;
  auto shot = [&](const std::string& name) { return xvfbprogram::Shot(session, name); };
  const QRect output(0, 0, 640, 480);
  // The output's brightness once it shows what the condition looks for.
  auto outputWhen = [&](const char* name, const std::function<bool(double)>& condition) {
    const QImage picture = xvfbprogram::ShotWhen(
        session, name, [&](const QImage& s) { return condition(Brightness(s, output)); });
    return picture.isNull() ? 0.0 : Brightness(picture, output);
  };
  auto click = [&](int x, int y, int times = 1) { Click(x, y, times); };
  const QImage start = shot("start");
  ASSERT_FALSE(start.isNull());
  const int bar = MenuBarHeight(start, skin);
  const int pane = bar + 350;  // the scene control pane on the screen

  // Blend ("ブレンド", the second transition) over 4 seconds.
  EXPECT_TRUE(xvfbprogram::OpenMenuAt(session, 640 + 40, pane + 53, [&] { click(640 + 40, pane + 53); }))
      << "the transition list did not open";
  session.Run("xdotool key Down Return");
  const QRect list(640 + 30, pane + 70, 150, 90);  // closed again: the pane shows what it did
  xvfbprogram::ShotWhen(
      session, "chosen", [&](const QImage& s) { return xvfbprogram::ChangedShare(start.copy(list), s.copy(list)) < 0.05; });
  click(640 + 42 + 104, pane + 79);

  // The mixer and its first layer shown on the output.
  click(640 + 23, bar + 23, 2);
  click(640 + 23, bar + 62, 2);
  const double black = Brightness(start, output);
  const double lit = outputWhen("shown", [&](double level) { return level > black + 2.0; });
  ASSERT_GT(lit, black + 2.0) << "the layer shows nothing";

  // Slot 0 selected and stored; the layer hidden again.
  click(63, 594);
  click(86, 727);
  click(640 + 23, bar + 62, 2);
  const double dark = outputWhen("hidden", [&](double level) { return level < lit - 2.0; });
  ASSERT_LT(dark, lit - 2.0) << "the layer did not go";
  shot("stored").save("show_program_stored.png");

  // The double click recalls it: the output brightens over the blend's frames. Screenshots are
  // taken as fast as they come until the scene is nearly back, however long a loaded machine
  // takes for the four seconds of the blend.
  click(63, 594, 2);
  std::vector<double> levels;
  int taken = 0;
  session.WaitUntil("the recalled scene nearly back on the output", [&] {
    const QImage frame = shot("blend" + std::to_string(taken++));
    if (frame.isNull()) return false;
    levels.push_back(Brightness(frame, output));
    return levels.back() > dark + 0.8 * (lit - dark);
  });
  shot("recalled").save("show_program_recalled.png");
  const double final = outputWhen("end", [&](double level) { return level > dark + 2.0; });
  ASSERT_FALSE(levels.empty());
  EXPECT_GT(final, dark + 2.0) << "the scene did not come back";
  int between = 0;
  for (double level : levels)
    if (level > dark + 0.5 && level < final - 0.5) ++between;
  EXPECT_GT(between, 0) << "no frame between the dark output and the scene: not blended";
  EXPECT_LT(levels.front(), levels.back()) << "the blend does not progress across frames";
  EXPECT_TRUE(session.ProgramRunning());
}

// The close's question about the changed scene bank answered No while the operator goes on
// clicking a third-row slot and the store button and pressing scene keys, until the program has
// ended: none of it is done, so none of it holds the close up (a store there would wait for a
// thumbnail that no frame draws any more), and the program ends as if nothing had been clicked.
// The first clicks and keys reach the program with the answer (the operator's helper sees to it),
// so some are always there to drop, however busy the machine.
TEST_F(ShowProgram, ClicksAndKeysBehindTheCloseAnswerAreDroppedAndTheProgramEnds) {
  xvfbprogram::Session& session = *m_session;
  xvfbprogram::Operator op(session);
  const QRect cell(43 + 50, 570 + 4 + 100, 44, 44);  // Ctrl+F2's slot
  const QImage start = xvfbprogram::Shot(session, "start");
  ASSERT_FALSE(start.isNull());
  Click(cell.center().x(), cell.center().y());
  Click(86, 727);
  const QImage stored = xvfbprogram::ShotWhen(
      session, "stored", [&](const QImage& s) { return xvfbprogram::ChangedShare(start.copy(cell), s.copy(cell)) > 0.2; });
  ASSERT_GT(xvfbprogram::ChangedShare(start.copy(cell), stored.copy(cell)), 0.2) << "the slot shows no stored scene";

  kill(session.ProgramPid(), SIGTERM);
  ASSERT_TRUE(op.WaitForDialog("velmora")) << "no question about the changed scenes";
  ASSERT_TRUE(op.AnswerNoAndGoOnClicking(cell.center().x(), cell.center().y()));
  ASSERT_TRUE(session.WaitForExit());
  const int status = session.ProgramWaitStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << session.Logs();
  const std::string log = xvfbprogram::ReadText(session.Root() / "velmora.log");
  EXPECT_NE(std::string::npos, log.find("a click dropped")) << "no click behind the answer was dropped:\n" << log;
  EXPECT_NE(std::string::npos, log.find("a key dropped")) << "no key behind the answer was dropped:\n" << log;
  EXPECT_EQ(std::string::npos, log.find("Thumbnail")) << "a store behind the answer asked for a thumbnail:\n" << log;
}

// The store's click, Esc (every layer hidden) and F1 (slot 0's scene recalled), sent in one
// go as a hurried operator sends them: they reach the program while the store waits for its
// thumbnail, yet each is handled after the one before it has ended, so F1 brings back the layer.
TEST_F(ShowProgram, SceneKeyRightAfterTheStoreRecallsWhatWasStored) {
  xvfbprogram::Session& session = *m_session;
  const QRect output(0, 0, 640, 480);
  auto click = [&](int x, int y, int times = 1) { Click(x, y, times); };
  const QImage start = xvfbprogram::Shot(session, "start");
  ASSERT_FALSE(start.isNull());
  const int bar = MenuBarHeight(start, skin);
  const double black = Brightness(start, output);
  auto lit = [&](const QImage& s) { return Brightness(s, output) > black + 2.0; };

  // Play mode (as the program starts): the first layer shown on the output, slot 0 selected.
  click(640 + 23, bar + 23, 2);
  click(640 + 23, bar + 62, 2);
  ASSERT_TRUE(lit(xvfbprogram::ShotWhen(session, "shown", lit))) << "the layer shows nothing";
  click(63, 594);

  ASSERT_EQ(0, session.Run("xdotool mousemove 86 727 click 1 mousemove 600 20 key Escape F1"));
  // Esc is handled before F1: once the output has been dark the scene key has its turn.
  const QImage recalled = xvfbprogram::ShotWhen(session, "recalled", lit);
  EXPECT_TRUE(lit(recalled)) << "F1 right after the store did not bring back the stored layer";
  EXPECT_TRUE(session.ProgramRunning());
}

}  // namespace
