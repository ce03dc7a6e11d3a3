// The built program's display taken away under it (the X server killed, or ended so that it closes
// its clients' connections), with glibc's checking allocator, at the moments a show meets it: its
// start, a scene playing on the output, the close's question up, right behind a scene store, and
// a movie export under way. Every time the program ends with status 1 and says why; nothing of
// ours runs on into what the exit would tear down (a crash, a corrupted heap), and the export
// leaves no half movie behind, in place of the target or beside it. A start that cannot open its
// display (none set, one nothing serves, one whose server refuses the program) or its platform
// plug-in (none of that name, one that misses a library) ends the same way, with one line naming
// what failed, where Qt would abort and leave a core. A start that hangs ends on Ctrl+C or a polite
// kill; an abort or a crash at the start that is not its display's stays what it is.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QImage>
#include <QLibraryInfo>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "resident_memory.h"
#include "silent_display.h"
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

// The line of a start that could not open its display (display empty: none was set), up to
// where it names the display.
std::string StartLine(const std::string& display) {
  return display.empty() ? "Display : the program needs a display and none is set"
                         : "Display : the program needs a display and could not open DISPLAY=" + display;
}

// How the program ended, for a failure: its status, or the signal and whether it left a core.
std::string Ending(int status) {
  if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "signal " + std::to_string(WTERMSIG(status)) + (WCOREDUMP(status) ? ", core dumped" : "");
  return "wait status " + std::to_string(status);
}

// The program under glibc's checking allocator, on a virtual display of its own.
template <typename Param>
class CheckedProgram : public ::testing::TestWithParam<Param> {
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

  std::vector<std::string> m_environment;
};

enum class Moment { kStart, kMidShow, kCloseQuestion, kRightAfterStore, kExport };

struct MomentCase {
  Moment moment;
  const char* name;
};

const MomentCase kMoments[] = {
    {Moment::kStart, "AtTheStart"},
    {Moment::kMidShow, "MidShow"},
    {Moment::kCloseQuestion, "WhileTheCloseAsks"},
    {Moment::kRightAfterStore, "RightAfterAStore"},
    {Moment::kExport, "DuringAnExport"},
};

// Runs of each moment; the display is killed outright in half of them and ended in the others.
constexpr int kRuns = 5;
// At the start, the display goes this long after the launch in the last run, and evenly earlier
// in the others (the first at once): before Qt connects to it, and after.
constexpr auto kStartSpread = 1500ms;

class DisplayLoss : public CheckedProgram<MomentCase> {
 protected:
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
    const fs::path movie = session.Root() / "cut.avi";
    if (GetParam().moment == Moment::kStart) {
      std::this_thread::sleep_for(kStartSpread * run / (kRuns - 1));
    } else {
      ASSERT_TRUE(xvfbprogram::WaitForPaintedProgramWindows(session));
      Operator op(session);
      ASSERT_NO_FATAL_FAILURE(PlayUpTo(session, op, movie));
    }

    ASSERT_TRUE(session.KillDisplay(signal)) << session.Logs();
    ASSERT_TRUE(session.WaitForExit());
    const int status = session.ProgramWaitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << Ending(status) << "\n" << session.Logs();
    if (GetParam().moment == Moment::kStart) {
      // Which of the two depends on when Qt connected: before, the start fails; after, the
      // connection breaks. The terminal hears either (the log opens only with the engine).
      const std::string output = session.ProgramLog();
      EXPECT_TRUE(output.find(StartLine(session.Display()) + " (") != std::string::npos ||
                  output.find(kLogLine) != std::string::npos)
          << "the program does not say why it ended:\n" << output;
    } else {
      const std::string log = xvfbprogram::ReadText(session.Root() / "velmora.log");
      EXPECT_NE(std::string::npos, log.find(kLogLine)) << "the log does not say why the program ended:\n" << log;
    }

    if (GetParam().moment == Moment::kExport) {
      // Cut, the movie is not there at all, nor is the file it was being written into.
      EXPECT_FALSE(fs::exists(movie)) << "a movie is left in place of none";
      for (const fs::path& work : WorkFiles(session.Root())) ADD_FAILURE() << "the cut export's work file is left: " << work;
    }
  }

 private:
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
      case Moment::kStart:  // not played: the display goes while the program starts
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

// Where a start looks for its display. The session's own display is up in every case; the
// program is pointed away from it (to a number nothing serves, to none, to a server that wants a
// cookie the program lacks), or given a platform plug-in that does not exist or cannot be loaded.
enum class StartDisplay { kUnserved, kNoneSet, kSessionsOwn, kGuardedNoCookie, kGuardedWrongCookie };

// What the line's headline names: the display, the plug-in, or the display where the plug-in is
// installed and the plug-in where it is not (Wayland's, which this machine may lack).
enum class Named { kDisplay, kPlugin, kDisplayOrMissingPlugin };

struct StartCase {
  const char* name;
  StartDisplay display;
  const char* platform;  // QT_QPA_PLATFORM; null: unset, so Qt picks its own (xcb)
  const char* setting;   // one more variable for the program, or null
  Named named;
  const char* says;  // what the line says of the failure, after the headline
  bool advice;       // scripts/run.sh, which starts a virtual X display, would serve
};

const StartCase kStarts[] = {
    {"DisplayNothingServes", StartDisplay::kUnserved, nullptr, nullptr, Named::kDisplay,
     " (nothing serves it), the program ends [could not connect to display", false},
    {"NoDisplayAndNoWayland", StartDisplay::kNoneSet, nullptr, nullptr, Named::kDisplay, "could not connect to display",
     true},
    {"PlatformPluginMissing", StartDisplay::kSessionsOwn, "nosuchplugin", nullptr, Named::kPlugin,
     "Could not find the Qt platform plugin \"nosuchplugin\"", false},
    {"PlatformPluginMissingAndNoDisplay", StartDisplay::kNoneSet, "nosuchplugin", nullptr, Named::kPlugin,
     "Could not find the Qt platform plugin \"nosuchplugin\"", false},
    {"WaylandAndNoDisplay", StartDisplay::kNoneSet, "wayland", nullptr, Named::kDisplayOrMissingPlugin, "wayland",
     false},
    {"RefusedWithoutCookie", StartDisplay::kGuardedNoCookie, nullptr, nullptr, Named::kDisplay,
     " (its server refused the connection; the program's cookie comes from XAUTHORITY=/tmp/velmora_guarded_", false},
    {"RefusedWithAnotherCookie", StartDisplay::kGuardedWrongCookie, nullptr, nullptr, Named::kDisplay,
     "; the program's cookie comes from XAUTHORITY=/tmp/velmora_guarded_", false},
    {"FatalWarningsAndNoDisplay", StartDisplay::kNoneSet, nullptr, "QT_FATAL_WARNINGS=1", Named::kDisplay,
     "could not connect to display", true},
    {"PlatformPluginMissesALibrary", StartDisplay::kSessionsOwn, "velmbroken",
     "QT_PLUGIN_PATH=" VELMORA_BROKEN_PLUGIN_PATH, Named::kPlugin,
     "libvelmora_absent_dependency.so: cannot open shared object file", false},
    // As Qt's X11 plug-in crashes where its server ends while it connects: a crash as the start
    // opens a display that nothing serves is that display's failure.
    {"X11PluginCrashesAndNothingServesTheDisplay", StartDisplay::kUnserved, "xcbcrashing",
     "QT_PLUGIN_PATH=" VELMORA_BROKEN_PLUGIN_PATH, Named::kDisplay,
     " (nothing serves it), the program ends [Qt's X11 plug-in crashed as it opened the display]", false},
};

void PrintTo(const StartCase& start, std::ostream* out) { *out << start.name; }

// Whether Qt has a platform plug-in of that name where it looks first.
bool PlatformPluginInstalled(const std::string& name) {
  const fs::path folder = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
  return fs::exists(folder / ("libq" + name + ".so"));
}

class StartWithoutDisplay : public CheckedProgram<StartCase> {};

TEST_P(StartWithoutDisplay, EndsWithStatusOneAndOneLineNamingWhatFailed) {
  const StartCase& start = GetParam();
  // A number nothing serves, kept from the servers other tests start while the program runs.
  xvfbprogram::DisplayNumberHold unserved;
  if (start.display == StartDisplay::kUnserved) {
    ASSERT_TRUE(unserved.TakeUnserved(900)) << "no display number free to hold";
  }
  const bool guarded =
      start.display == StartDisplay::kGuardedNoCookie || start.display == StartDisplay::kGuardedWrongCookie;
  xvfbprogram::GuardedDisplay guard;
  if (guarded) {
    std::string missing;
    if (!xvfbprogram::HaveTools({"xauth"}, missing)) GTEST_SKIP() << "xauth is not installed: no server wants a cookie";
    ASSERT_TRUE(guard.Start()) << "the server wanting a cookie did not come up";
  }
  // An entry without "=" removes the variable (glibc's putenv), so the program meets no Wayland
  // and picks the platform it would pick by itself.
  std::vector<std::string> environment = m_environment;
  for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) environment.push_back(name);
  environment.push_back(start.platform ? std::string("QT_QPA_PLATFORM=") + start.platform : "QT_QPA_PLATFORM");
  if (start.setting) environment.push_back(start.setting);
  if (start.display == StartDisplay::kUnserved) environment.push_back("DISPLAY=:" + std::to_string(unserved.Number()));
  if (start.display == StartDisplay::kNoneSet) environment.push_back("DISPLAY");
  if (guarded) {
    environment.push_back("DISPLAY=" + guard.Display());
    environment.push_back("XAUTHORITY=" + (start.display == StartDisplay::kGuardedNoCookie ? guard.NoCookie()
                                                                                           : guard.WrongCookie()));
  }

  // Cores allowed, so that an abort would show as one.
  rlimit cores{};
  getrlimit(RLIMIT_CORE, &cores);
  const rlimit before = cores;
  cores.rlim_cur = cores.rlim_max;
  setrlimit(RLIMIT_CORE, &cores);
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24", {}, environment);
  setrlimit(RLIMIT_CORE, &before);
  ASSERT_TRUE(session.Failure().empty() && !session.Display().empty()) << session.Logs();
  ASSERT_TRUE(session.WaitForExit());

  const int status = session.ProgramWaitStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << Ending(status) << "\n" << session.Logs();
  // The terminal holds that line alone: Qt's own warnings are its reason, not lines of their own.
  // A server that refuses the program may have its words above it, as the X library writes them.
  std::istringstream output(session.ProgramLog());
  std::vector<std::string> lines;
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty());
  if (!guarded) {
    ASSERT_EQ(1u, lines.size()) << session.ProgramLog();
  }
  const std::string& line = lines.back();

  const bool namesDisplay = start.named == Named::kDisplay ||
                            (start.named == Named::kDisplayOrMissingPlugin && PlatformPluginInstalled(start.platform));
  if (namesDisplay) {
    const std::string display = start.display == StartDisplay::kUnserved ? ":" + std::to_string(unserved.Number())
                                : start.display == StartDisplay::kNoneSet ? ""
                                : guarded                                 ? guard.Display()
                                                                          : session.Display();
    // A Wayland display is named by its own variable.
    const std::string headline = start.platform && std::string(start.platform) == "wayland"
                                     ? "Display : the program needs a display and none is set (no WAYLAND_DISPLAY"
                                     : StartLine(display) + " (";
    EXPECT_EQ(0u, line.find("velmora: " + headline)) << line;
  } else {
    const std::string plugin = start.platform;
    EXPECT_EQ(0u, line.find("velmora: Display : the platform plug-in \"" + plugin +
                            "\" could not be loaded, the program ends ["))
        << line;
  }
  EXPECT_NE(std::string::npos, line.find(start.says)) << line;
  EXPECT_EQ(start.advice, line.find("scripts/run.sh") != std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Starts, StartWithoutDisplay, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A start whose display takes the connection and never answers hangs in Qt's connect; Ctrl+C or a
// polite kill then ends it at once, with status 0 as for a show that ends, and no display line.
struct Interruption {
  int signal;
  const char* name;
};

const Interruption kInterruptions[] = {{SIGINT, "CtrlC"}, {SIGTERM, "PoliteKill"}};

class StartThatHangs : public ::testing::TestWithParam<Interruption> {};

TEST_P(StartThatHangs, EndsOnTheSignalWithStatusZero) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  SilentServer silent;
  ASSERT_FALSE(silent.Display().empty()) << "no display number free for the silent server";
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24", {}, {"DISPLAY=" + silent.Display()});
  ASSERT_TRUE(session.Ready()) << session.Logs();
  ASSERT_TRUE(session.WaitUntil("the program's connection to the silent display", [&] { return silent.Called(); }));

  ASSERT_EQ(0, kill(session.ProgramPid(), GetParam().signal));
  ASSERT_TRUE(session.WaitForExit());
  const int status = session.ProgramWaitStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Ending(status) << "\n" << session.Logs();
  EXPECT_EQ(std::string::npos, session.ProgramLog().find("Display : ")) << session.Logs();
}

INSTANTIATE_TEST_SUITE_P(Signals, StartThatHangs, ::testing::ValuesIn(kInterruptions),
                         [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

// A crash or an abort at the start that is not its display's stays what it is, not a display that
// failed: Qt's X11 plug-in crashing with the display served, or a library that says something as
// the X11 plug-in and then aborts as the program connects (an assertion of its own). What was said
// is on the terminal, whether the start held it (a failure to connect) or let it out at once.
struct Breakage {
  const char* name;
  std::vector<std::string> environment;
  int signal;
  const char* said;  // on the terminal, or null
};

const Breakage kBreakages[] = {
    {"X11PluginCrashesWithTheDisplayServed",
     {"QT_QPA_PLATFORM=xcbcrashing", "QT_PLUGIN_PATH=" VELMORA_BROKEN_PLUGIN_PATH},
     SIGSEGV,
     nullptr},
    {"LibraryAbortsAfterAWarningOfItsOwn",
     {"LD_PRELOAD=" VELMORA_ABORTING_CONNECT, "VELMORA_ABORT_WARNING=QXcbConnection: the library's own check failed"},
     SIGABRT,
     "QXcbConnection: the library's own check failed"},
    {"LibraryAbortsAfterAFailureToConnect",
     {"LD_PRELOAD=" VELMORA_ABORTING_CONNECT, "VELMORA_ABORT_WARNING=could not connect to display (its own check failed)"},
     SIGABRT,
     "could not connect to display (its own check failed)"},
};

void PrintTo(const Breakage& breakage, std::ostream* out) { *out << breakage.name; }

class StartCrash : public ::testing::TestWithParam<Breakage> {};

TEST_P(StartCrash, WithTheDisplayServedStaysWhatItIs) {
  const Breakage& breakage = GetParam();
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  rlimit cores{};
  getrlimit(RLIMIT_CORE, &cores);
  const rlimit before = cores;
  cores.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &cores);
  // The crash is the test's own: a sanitizer lets it through rather than report it, and takes a
  // preloaded library after its own runtime.
  std::vector<std::string> environment = breakage.environment;
  for (const char* name : {"TSAN_OPTIONS", "ASAN_OPTIONS"}) {
    const char* options = std::getenv(name);
    environment.push_back(std::string(name) + "=" + (options ? options : "") + " handle_segv=0" +
                          (std::string(name) == "ASAN_OPTIONS" ? " verify_asan_link_order=0" : ""));
  }
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24", {}, environment);
  setrlimit(RLIMIT_CORE, &before);
  ASSERT_TRUE(session.Failure().empty() && !session.Display().empty()) << session.Logs();
  ASSERT_TRUE(session.WaitForExit());
  const int status = session.ProgramWaitStatus();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == breakage.signal) << Ending(status) << "\n" << session.Logs();
  EXPECT_EQ(std::string::npos, session.ProgramLog().find("Display : ")) << session.Logs();
  if (breakage.said) {
    EXPECT_NE(std::string::npos, session.ProgramLog().find(breakage.said)) << session.Logs();
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, StartCrash, ::testing::ValuesIn(kBreakages),
                         [](const ::testing::TestParamInfo<Breakage>& info) { return std::string(info.param.name); });

}  // namespace
