// The built program's display taken away under it (the X server killed, or ended so that it closes
// its clients' connections), with glibc's checking allocator, at the moments a show meets it: a
// scene playing on the output, the close's question up, right behind a scene store, and a movie
// export under way. Every time the program ends with status 1 and its log says why; nothing of
// ours runs on into what the exit would tear down (a crash, a corrupted heap), and the export
// leaves no half movie behind, in place of the target or beside it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "resident_memory.h"
#include "xvfb_operator.h"
#include "xvfb_program.h"
#include "xvfb_shots.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using xvfbprogram::Brightness;
using xvfbprogram::Operator;

constexpr char kDebugAllocator[] = "libc_malloc_debug.so.0";
constexpr char kLogLine[] = "Display : the connection to the display broke, the program ends";
const QRect kOutput(0, 0, 640, 480);

enum class Moment { kMidShow, kCloseQuestion, kRightAfterStore, kExport };

struct MomentCase {
  Moment moment;
  const char* name;
};

const MomentCase kMoments[] = {
    {Moment::kMidShow, "MidShow"},
    {Moment::kCloseQuestion, "WhileTheCloseAsks"},
    {Moment::kRightAfterStore, "RightAfterAStore"},
    {Moment::kExport, "DuringAnExport"},
};

// Runs of each moment; the display is killed outright in half of them and ended in the others.
constexpr int kRuns = 5;

class DisplayLoss : public ::testing::TestWithParam<MomentCase> {
 protected:
  void SetUp() override {
    const std::string missing = xvfbprogram::MissingXTool();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
    // Under a sanitizer the program's heap is checked by the sanitizer itself, which must come
    // first in the program's libraries.
    if (velmora_support::MemoryMeasuringSanitizer()) return;
    void* allocator = dlopen(kDebugAllocator, RTLD_LAZY);
    if (!allocator) GTEST_SKIP() << kDebugAllocator << " is not installed: glibc's checking allocator is missing";
    dlclose(allocator);
    // A corrupted or doubly freed chunk aborts at once; freed memory is filled, so a read of it
    // shows.
    m_environment = {std::string("LD_PRELOAD=") + kDebugAllocator, "MALLOC_CHECK_=3", "MALLOC_PERTURB_=165"};
  }

  // Plays the show up to the moment on a display of its own, takes the display away and judges
  // how the program ended.
  void Run(int run) {
    const int signal = run % 2 ? SIGTERM : SIGKILL;
    SCOPED_TRACE(std::string(GetParam().name) + ", run " + std::to_string(run + 1) + ", display ended by " +
                 (signal == SIGKILL ? "SIGKILL" : "SIGTERM"));
    // The sample scene bank at start, as a fresh program folder has it.
    const auto sampleBank = [](const fs::path& root) {
      std::ofstream(root / "velmora.ini") << "[SCENE]\nSCF_PATH=Sample.snf\n";
    };
    xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24", sampleBank, m_environment);
    ASSERT_TRUE(session.Ready()) << session.Logs();
    ASSERT_TRUE(xvfbprogram::WaitForPaintedProgramWindows(session));
    Operator op(session);
    const fs::path movie = session.Root() / "cut.avi";
    ASSERT_NO_FATAL_FAILURE(PlayUpTo(session, op, movie));

    ASSERT_TRUE(session.KillDisplay(signal)) << session.Logs();
    ASSERT_TRUE(session.WaitForExit());
    const int status = session.ProgramWaitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "wait status " + std::to_string(status))
        << "\n" << session.Logs();
    const std::string log = xvfbprogram::ReadText(session.Root() / "velmora.log");
    EXPECT_NE(std::string::npos, log.find(kLogLine)) << "the log does not say why the program ended:\n" << log;

    if (GetParam().moment == Moment::kExport) {
      // Cut, the movie is not there at all, nor is the file it was being written into.
      EXPECT_FALSE(fs::exists(movie)) << "a movie is left in place of none";
      for (const fs::path& work : WorkFiles(session.Root())) ADD_FAILURE() << "the cut export's work file is left: " << work;
    }
  }

 private:
  std::vector<std::string> m_environment;

  // The new files of the movie's store, beside its target until the store is whole.
  static std::vector<fs::path> WorkFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().rfind("cut.avi.~", 0) == 0) found.push_back(entry.path());
    return found;
  }

  void PlayUpTo(xvfbprogram::Session& session, Operator& op, const fs::path& movie) {
    // The sample bank's first scene on the output: the render thread draws layers and media.
    const QImage start = op.Shot("start");
    ASSERT_FALSE(start.isNull());
    const double black = Brightness(start, kOutput);
    op.Key("F1");
    const auto lit = [&](const QImage& s) { return Brightness(s, kOutput) > black + 2.0; };
    ASSERT_TRUE(lit(op.ShotWhen("F1", lit))) << "F1 shows nothing";

    // A third-row slot (Ctrl+F2) and the store button: the scene bank has changed.
    const QRect cell(43 + 50, 570 + 4 + 100, 44, 44);
    const auto store = [&] {
      op.Click(cell.center().x(), cell.center().y());
      op.Click(86, 727);
    };
    switch (GetParam().moment) {
      case Moment::kMidShow:
        break;
      case Moment::kRightAfterStore:
        // Killed behind the click, while the store may still wait for its thumbnail.
        store();
        break;
      case Moment::kCloseQuestion: {
        const QImage before = op.Shot("before store").copy(cell);
        store();
        const QImage stored = op.ShotWhen(
            "stored", [&](const QImage& s) { return xvfbprogram::ChangedShare(before, s.copy(cell)) > 0.2; });
        ASSERT_GT(xvfbprogram::ChangedShare(before, stored.copy(cell)), 0.2) << "the slot shows no stored scene";
        kill(session.ProgramPid(), SIGTERM);
        ASSERT_TRUE(op.WaitForDialog("velmora")) << "no question about the changed scenes";
        break;
      }
      case Moment::kExport: {
        // A take of some seconds (F1, then F2), exported: the display goes while the movie is
        // being written, its new file beside the target.
        op.Key("ctrl+r");
        std::this_thread::sleep_for(2s);
        op.Key("F2");
        std::this_thread::sleep_for(4s);
        op.Key("ctrl+space");
        op.OpenFileMenu();
        op.Type("Up Up Up Return");  // "ﾑｰﾋﾞｰ出力...", third from the menu's end
        ASSERT_TRUE(op.WaitForDialog("確認ﾀﾞｲｱﾛｸﾞ")) << "no question about the missing sound";
        op.Type("Return");
        ASSERT_TRUE(op.AnswerFileDialog(xvfbprogram::kSaveTitle, movie)) << "no save dialog for the movie";
        ASSERT_TRUE(session.WaitUntil("the export's work file", [&] { return !WorkFiles(session.Root()).empty(); }));
        break;
      }
    }
  }
};

TEST_P(DisplayLoss, TheProgramEndsWithStatusOneAndSaysWhy) {
  for (int run = 0; run < kRuns && !HasFatalFailure(); ++run) Run(run);
}

INSTANTIATE_TEST_SUITE_P(Moments, DisplayLoss, ::testing::ValuesIn(kMoments),
                         [](const ::testing::TestParamInfo<MomentCase>& info) { return std::string(info.param.name); });

}  // namespace
