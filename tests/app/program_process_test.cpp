// The built program as a process that scripts, session managers and the tools a performer uses
// see it: named by its own file after it restarts itself for huge pages, with the caller's own
// settings kept, and ending with a status that tells a failed start from a show that ended,
// whatever its standard streams are (closed, a full device, a pipe nobody reads).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "xvfb_program.h"

namespace {

namespace fs = std::filesystem;

bool KernelGivesHugePages() {
  const std::string modes = xvfbprogram::ReadText("/sys/kernel/mm/transparent_hugepage/enabled");
  return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}

// The process's name as ps, top, pgrep -x and killall see it.
std::string ProcessName(pid_t pid) {
  std::string name = xvfbprogram::ReadText("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Changes a session's program folder so that the program starts with the standard streams that
// setup (shell commands) gives it: its own file is renamed, and a script in its place runs setup and
// then becomes the program (same process, same pid).
void StartWithStreams(const fs::path& folder, const std::string& setup) {
  fs::rename(folder / "Velmora", folder / "Velmora.real");
  std::ofstream(folder / "Velmora") << "#!/bin/sh\n"
                                       "cd \"$(dirname \"$0\")\" || exit 126\n"
                                    << setup << "\nexec ./Velmora.real \"$@\"\n";
  fs::permissions(folder / "Velmora", fs::perms::owner_all);
}

struct Tunables {
  const char* name;
  const char* given;      // the caller's GLIBC_TUNABLES, or null
  // What /proc shows the program running with where the kernel has huge pages: glibc cuts the
  // variable there after the first tunable (the process itself reads it whole).
  const char* restarted;
};

class ProgramProcess : public ::testing::TestWithParam<Tunables> {
 protected:
  void SetUp() override {
    const std::string missing = xvfbprogram::MissingXTool();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  }
};

TEST_P(ProgramProcess, KeepsItsNameAndTheCallersSettingsAndEndsAShowWithStatusZero) {
  std::vector<std::string> environment;
  if (GetParam().given) environment.push_back(std::string("GLIBC_TUNABLES=") + GetParam().given);
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24", {}, environment);
  ASSERT_TRUE(session.Ready()) << session.Logs();
  ASSERT_TRUE(session.WaitForProgramWindows());
  const pid_t pid = session.ProgramPid();

  EXPECT_EQ("Velmora", ProcessName(pid));
  const std::string expected =
      KernelGivesHugePages() ? GetParam().restarted : (GetParam().given ? GetParam().given : "<unset>");
  EXPECT_EQ(expected, xvfbprogram::ExecutedWith(pid, "GLIBC_TUNABLES"));
  EXPECT_EQ(0, session.Run("pgrep -x Velmora | grep -qx " + std::to_string(pid))) << "pgrep -x Velmora finds it";

  // A polite kill closes the show as the close command does; nothing was changed, so nothing is
  // asked.
  ASSERT_EQ(0, kill(pid, SIGTERM));
  ASSERT_TRUE(session.WaitForExit());
  const int status = session.ProgramWaitStatus();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << session.Logs();
  EXPECT_EQ(0, WEXITSTATUS(status)) << session.Logs();
}

INSTANTIATE_TEST_SUITE_P(
    Restart, ProgramProcess,
    ::testing::Values(Tunables{"NoTunables", nullptr, "glibc.malloc.hugetlb=1"},
                      Tunables{"OtherMallocSetting", "glibc.malloc.arena_max=2",
                               "glibc.malloc.hugetlb=1"},
                      Tunables{"OwnHugePageSetting", "glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"}),
    [](const ::testing::TestParamInfo<Tunables>& info) { return std::string(info.param.name); });

TEST(ProgramStart, ThatFailsEndsWithANonZeroStatus) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24",
                               [](const fs::path& folder) { fs::remove(folder / "Skin"); });
  ASSERT_TRUE(session.Ready()) << session.Logs();
  // The skin's message, answered as an operator answers it.
  ASSERT_TRUE(session.WaitForWindow("velmora"));
  ASSERT_TRUE(session.WaitUntil("keyboard focus on the message", [&] {
    return session.Output("xdotool getwindowfocus getwindowname 2>/dev/null") == "velmora\n";
  }));
  ASSERT_EQ(0, session.Run("xdotool key Return"));
  ASSERT_TRUE(session.WaitForExit());
  const int status = session.ProgramWaitStatus();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status << "\n" << session.Logs();
  EXPECT_NE(0, WEXITSTATUS(status)) << session.Logs();
}

// The program's output reaches the terminal from its start on, Qt's words and what libraries write
// straight to it; the library loader's report, turned on for the start alone, stays off.
TEST(ProgramOutput, ReachesTheTerminalPastTheStartWithNothingOfTheStartsOwn) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  // Without XDG_RUNTIME_DIR Qt warns as the program starts; EGL, which the output opens after
  // the start, reports its steps at that level.
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24", {},
                               {"XDG_RUNTIME_DIR", "QT_LOGGING_RULES", "EGL_LOG_LEVEL=debug"});
  ASSERT_TRUE(session.Ready()) << session.Logs();
  ASSERT_TRUE(session.WaitForProgramWindows());
  ASSERT_EQ(0, kill(session.ProgramPid(), SIGTERM));
  ASSERT_TRUE(session.WaitForExit());
  const std::string output = session.ProgramLog();
  EXPECT_NE(std::string::npos, output.find("XDG_RUNTIME_DIR not set")) << output;
  EXPECT_NE(std::string::npos, output.find("libEGL debug: ")) << output;
  EXPECT_EQ(std::string::npos, output.find("qt.core.library")) << output;
  EXPECT_EQ(std::string::npos, output.find("loaded library")) << output;
}

// What the program's standard streams are as it starts, and how its show ends.
struct Streams {
  const char* name;
  const char* setup;  // shell commands that set the streams up
  std::vector<int> closed;  // the streams closed
  bool fullPipe;      // the output goes into a pipe that is full and that nobody reads
  bool displayGoes;   // the show ends by its display going away, else by a polite kill
};

const Streams kStreams[] = {
    {"StandardErrorClosed", "exec 2>&-", {2}, false, false},
    {"AllThreeClosed", "exec <&- >&- 2>&-", {0, 1, 2}, false, false},
    {"StandardErrorOnAFullDevice", "exec 2>/dev/full", {}, false, false},
    // As under a launcher, a `| head` or a log collector that ended. Opened for reading and
    // writing, a FIFO opens at once; the output then goes into it and its one reader is closed.
    {"IntoAPipeWhoseReaderHasGone", "mkfifo output || exit 126\nexec 3<>output 1>output 2>&1 3<&-\nrm output", {},
     false, false},
    // As into a terminal that stalled, or a reader that stopped reading.
    {"IntoAFullPipe", "exec >terminal 2>&1", {}, true, false},
    {"IntoAFullPipeAndItsDisplayGoes", "exec >terminal 2>&1", {}, true, true},
};

void PrintTo(const Streams& streams, std::ostream* out) { *out << streams.name; }

class ProgramStreams : public ::testing::TestWithParam<Streams> {
 protected:
  void SetUp() override {
    const std::string missing = xvfbprogram::MissingXTool();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the program cannot be run on a virtual display";
  }
};

// Whatever its standard streams are, the program starts and its show runs and ends as always: no
// write to them holds it up and nothing of theirs grows. The files it writes are capped, so that
// output that fed on itself would end it instead of filling the machine's memory.
TEST_P(ProgramStreams, NeverHoldTheProgramUpNorGrow) {
  const Streams& streams = GetParam();
  int reader = -1;
  const auto prepare = [&](const fs::path& folder) {
    StartWithStreams(folder, streams.setup);
    if (!streams.fullPipe) return;
    // The pipe's one reader is the test, which never reads: filled before the program starts.
    ASSERT_EQ(0, mkfifo((folder / "terminal").c_str(), 0600));
    reader = open((folder / "terminal").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string block(4096, 'x');
    while (write(reader, block.data(), block.size()) > 0) {
    }
  };
  // The program gets SIGPIPE as its launcher had it: by default here, whatever this test was
  // started with (an ignored signal would stay ignored through the script and hide the fault).
  struct sigaction byDefault {}, before {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &byDefault, &before);
  rlimit files{}, kept{};
  getrlimit(RLIMIT_FSIZE, &kept);
  files = kept;
  files.rlim_cur = std::min<rlim_t>(kept.rlim_max, rlim_t{256} << 20);
  setrlimit(RLIMIT_FSIZE, &files);
  // Without XDG_RUNTIME_DIR Qt warns at once: the program writes from its first moments.
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "1280x1024x24", prepare, {"XDG_RUNTIME_DIR"});
  setrlimit(RLIMIT_FSIZE, &kept);
  sigaction(SIGPIPE, &before, nullptr);
  ASSERT_TRUE(session.Ready()) << session.Logs();
  ASSERT_TRUE(session.WaitForProgramWindows());
  // A stream that was closed stays empty: no file, socket or pipe the program opened became it,
  // where a library's write to the terminal would land.
  for (const int fd : streams.closed) {
    std::error_code error;
    const fs::path stream = "/proc/" + std::to_string(session.ProgramPid()) + "/fd/" + std::to_string(fd);
    EXPECT_EQ("/dev/null", fs::read_symlink(stream, error).string()) << "standard stream " << fd;
  }

  if (streams.displayGoes) {
    ASSERT_TRUE(session.KillDisplay(SIGKILL));
  } else {
    ASSERT_EQ(0, kill(session.ProgramPid(), SIGTERM));
  }
  ASSERT_TRUE(session.WaitForExit());
  if (reader >= 0) close(reader);
  const int status = session.ProgramWaitStatus();
  ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                                        : "wait status " + std::to_string(status))
                                 << "\n" << session.Logs();
  EXPECT_EQ(streams.displayGoes ? 1 : 0, WEXITSTATUS(status)) << session.Logs();
  if (streams.displayGoes) {
    const std::string log = xvfbprogram::ReadText(session.Root() / "velmora.log");
    EXPECT_NE(std::string::npos, log.find("Display : the connection to the display broke, the program ends")) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, ProgramStreams, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<Streams>& info) { return std::string(info.param.name); });

}  // namespace
