// scripts/run.sh on a machine without a display, as a newcomer on a server first runs it: the
// program starts on a virtual display, and Ctrl+C at the terminal (a SIGINT to the whole process
// group) or a polite kill of the script or its job closes the show as on a real display, with status 0
// passed on and no display line, and then ends the display: nothing of it is left running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "wait_until.h"
#include "xvfb_program.h"

namespace {

namespace fs = std::filesystem;

// Whether the process is there and not yet ended (a zombie has ended).
bool Alive(pid_t pid) {
  const std::vector<std::string> fields = xvfbprogram::StatFields("/proc/" + std::to_string(pid) + "/stat");
  return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

// Every process below pid, as the kernel lists each one's children.
void Descendants(pid_t pid, std::set<pid_t>& found) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child = 0; children >> child;)
      if (found.insert(child).second) Descendants(child, found);
  }
}

struct Ending {
  const char* name;
  int signal;
  bool wholeGroup;  // as a terminal's Ctrl+C: to every process of the foreground group
};

// A polite kill of the script alone (a service manager's), or of its whole job (timeout's).
const Ending kEndings[] = {{"CtrlC", SIGINT, true}, {"PoliteKill", SIGTERM, false}, {"PoliteKillOfTheJob", SIGTERM, true}};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class RunScript : public ::testing::TestWithParam<Ending> {
 protected:
  void SetUp() override {
    std::string missing;
    if (!xvfbprogram::HaveTools({"Xvfb", "xdotool", "xauth", "setsid"}, missing))
      GTEST_SKIP() << missing << " is not installed: the script cannot start a virtual display here";
    char pattern[] = "/tmp/velmora_run_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_root = pattern;
  }
  void TearDown() override {
    // Whatever a failed run left is ended; the folder goes with it.
    for (const pid_t pid : m_started)
      if (Alive(pid)) kill(pid, SIGKILL);
    std::error_code ignored;
    if (!m_root.empty()) fs::remove_all(m_root, ignored);
  }

  fs::path m_root;
  std::set<pid_t> m_started;
};

TEST_P(RunScript, WithoutADisplayEndsWithStatusZeroAndLeavesNothingRunning) {
  // The script as it is, beside stand-ins for the install and the build, which have been done.
  fs::create_directories(m_root / "scripts");
  fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "scripts" / "run.sh", m_root / "scripts" / "run.sh");
  for (const char* step : {"deps.sh", "build.sh"}) {
    std::ofstream(m_root / "scripts" / step) << "#!/bin/sh\nexit 0\n";
    fs::permissions(m_root / "scripts" / step, fs::perms::owner_all);
  }
  xvfbprogram::CopyProgramFolder(VELMORA_PROGRAM_DIR, m_root / "build" / "program");

  xvfbprogram::Child script;
  // An entry without "=" removes the variable: no display of any kind.
  ASSERT_TRUE(script.Start({"bash", (m_root / "scripts" / "run.sh").string()},
                           {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "TMPDIR=" + m_root.string(),
                            "VELMORA_BUILD_DIR=" + (m_root / "build").string(), "LIBGL_ALWAYS_SOFTWARE=1",
                            "SDL_AUDIODRIVER=dummy"},
                           m_root.string(), (m_root / "output.txt").string()));
  const pid_t pid = script.Pid();
  const auto output = [&] { return xvfbprogram::ReadText(m_root / "output.txt"); };

  // The script becomes the program, on a display it started.
  std::string display, authority;
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    display = xvfbprogram::ExecutedWith(pid, "DISPLAY");
    authority = xvfbprogram::ExecutedWith(pid, "XAUTHORITY");
    return display != "<unset>" || !script.Running();
  })) << "the program never started on a display\n" << output();
  ASSERT_TRUE(script.Running()) << output();
  const std::string on = "DISPLAY='" + display + "' XAUTHORITY='" + authority + "' ";
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    return std::system((on + "xdotool search --onlyvisible --name '^sceneselect$' >/dev/null 2>&1").c_str()) == 0 ||
           !script.Running();
  })) << "no window of the program\n" << output();
  Descendants(pid, m_started);
  ASSERT_FALSE(m_started.empty()) << "no virtual display under the program";

  ASSERT_EQ(0, kill(GetParam().wholeGroup ? -pid : pid, GetParam().signal));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !script.Running(); })) << "the program did not end\n" << output();
  const int status = script.WaitStatus();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "status " + std::to_string(status))
      << "\n" << output();
  EXPECT_EQ(std::string::npos, output().find("Display : ")) << output();
  // The display ends once the program has, and its folder (cookie and all) goes with it.
  EXPECT_TRUE(testsupport::WaitUntil([&] {
    for (const pid_t started : m_started)
      if (Alive(started)) return false;
    return true;
  })) << "the virtual display is left running";
  EXPECT_TRUE(testsupport::WaitUntil([&] {
    for (const auto& entry : fs::directory_iterator(m_root))
      if (entry.path().filename().string().rfind("velmora-display.", 0) == 0) return false;
    return true;
  })) << "the virtual display's folder is left";
}

INSTANTIATE_TEST_SUITE_P(Endings, RunScript, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
