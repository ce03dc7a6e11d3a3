// The program tests' virtual display takes keys as typed, however slowly the tools send them: a
// key held down (xdotool holds every key between its press and its release, which a busy machine
// stretches) gives one letter, never a run of repeats. The path typed into the program's open
// dialog names a media set that is there only when the held letter came once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "MediaManager.h"
#include "bench_media.h"
#include "xvfb_operator.h"
#include "xvfb_program.h"
#include "xvfb_shots.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xvfbprogram::kOpenTitle;

TEST(TestDisplay, AKeyHeldDownTypesOnce) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24", [](const fs::path& root) {
    // no question before a media set is loaded
    std::ofstream(root / "velmora.ini") << "[WARNING]\nLOAD_MEDIA=No\n";
    MediaSet empty;
    benchmedia::WriteMediaSet(empty, (root / "m.mcf").string());
  });
  ASSERT_TRUE(session.Ready()) << session.Logs();
  ASSERT_TRUE(xvfbprogram::WaitForPaintedProgramWindows(session));
  xvfbprogram::Operator op(session);

  // "ﾒﾃﾞｨｱを開く...", the fourth item from the file menu's end.
  op.OpenFileMenu();
  op.Type("Up Up Up Up Return");
  ASSERT_TRUE(op.WaitForDialog(kOpenTitle)) << "no open dialog";
  op.Text((session.Root() / "").string());
  // Held three times the display's usual repeat delay and more.
  ASSERT_EQ(0, session.Run("xdotool keydown m"));
  std::this_thread::sleep_for(2s);
  ASSERT_EQ(0, session.Run("xdotool keyup m"));
  op.Text(".mcf");
  op.Type("Return");

  // The set opens and the dialog goes; a path with the letter repeated names no file, and the
  // dialog stays with its message (a window of its title) that the file is not there.
  const auto dialogs = [&] {
    std::istringstream found(
        session.Output("xdotool search --onlyvisible --name '^" + kOpenTitle + "$' 2>/dev/null"));
    int count = 0;
    for (std::string line; std::getline(found, line);) ++count;
    return count;
  };
  ASSERT_TRUE(session.WaitUntil("the open dialog gone, or its message", [&] { return dialogs() != 1; }));
  EXPECT_EQ(0, dialogs()) << "the held key typed more than one letter";
}

}  // namespace
