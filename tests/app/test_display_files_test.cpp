// The program tests' virtual displays leave /tmp as they found it, and one taken away under its
// program keeps its number from every other X server to the end of the session: from the signal
// that ends it where this system lets a process copy another's descriptors (a server starting
// beside never finds the number free in between), else from the server's end. No socket or lock
// file of it is left, however it ended.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "xvfb_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xvfbprogram::DisplayNumberHold;

// The session's program only waits: the display is what these tests look at.
void WaitingProgram(const fs::path& root) {
  fs::remove(root / "Velmora");
  std::ofstream(root / "Velmora") << "#!/bin/sh\nexec sleep 600\n";
  fs::permissions(root / "Velmora", fs::perms::owner_all);
}

bool Exists(const std::string& path) {
  struct stat file {};
  return lstat(path.c_str(), &file) == 0;
}

// Whether a client gets a connection to the display.
bool Connects(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const bool connected = !xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  return connected;
}

// Whether this system lets the test copy a descriptor of a child of its own, as the take-over of
// a display's number does.
bool CopiesAChildsDescriptors() {
  int pipe[2];
  if (pipe2(pipe, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {  // waits for the test to close its end
    close(pipe[1]);
    char c;
    _exit(static_cast<int>(read(pipe[0], &c, 1)));
  }
  const int pidfd = child < 0 ? -1 : static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  const int copy = pidfd < 0 ? -1 : static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, pipe[0], 0));
  for (const int fd : {pipe[0], pipe[1], pidfd, copy})
    if (fd >= 0) close(fd);
  if (child > 0) waitpid(child, nullptr, 0);
  return copy >= 0;
}

struct Ending {
  int signal;
  const char* name;
};

const Ending kEndings[] = {{SIGKILL, "Killed"}, {SIGTERM, "EndedPolitely"}};

class TestDisplayTakenAway : public ::testing::TestWithParam<Ending> {};

TEST_P(TestDisplayTakenAway, KeepsItsNumberFromEveryServerAndLeavesNothingBehind) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: no virtual display can be started";
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "640x480x24", WaitingProgram);
  ASSERT_TRUE(session.Ready()) << session.Logs();
  const int number = std::atoi(session.Display().c_str() + 1);
  const bool withoutGap = session.TakeOverNumber();
  ASSERT_EQ(CopiesAChildsDescriptors(), withoutGap) << "the number is taken over where, and only where, it can be";

  // Where the number is held from before the signal, a server starting beside tries it again and
  // again while the display is taken away, as Xvfb -displayfd tries each number in turn, and
  // never gets it. Where it is held only from the server's end on, one trying that fast could
  // find it free in between (and fail the test's hold): there it does not try.
  std::atomic<bool> done{false};
  std::atomic<int> taken{0};
  std::thread beside([&] {
    DisplayNumberHold other;
    while (!done && withoutGap) {
      if (other.Take(number)) ++taken;
      other.Release();
      std::this_thread::sleep_for(1ms);
    }
  });
  const bool ended = session.KillDisplay(GetParam().signal);
  done = true;
  beside.join();
  ASSERT_TRUE(ended) << session.Logs();

  EXPECT_EQ(0, taken.load()) << "a server starting beside could have taken display :" << number;
  DisplayNumberHold other;
  EXPECT_FALSE(other.Take(number)) << "display :" << number << " is free once its server has ended";
  EXPECT_FALSE(Connects(session.Display())) << "a client still reaches the display taken away";
  EXPECT_FALSE(Exists(DisplayNumberHold::SocketFile(number))) << "the display's socket file is left";
  EXPECT_FALSE(Exists(DisplayNumberHold::LockFile(number))) << "the display's lock file is left";
}

INSTANTIATE_TEST_SUITE_P(Endings, TestDisplayTakenAway, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// What turns a display that leaves its socket file behind into a failed test: the file there
// when its number is let go.
TEST(TestDisplay, ASocketFileLeftAtAHeldNumberFailsTheTest) {
  DisplayNumberHold hold;
  ASSERT_TRUE(hold.TakeUnserved(900));
  const std::string path = DisplayNumberHold::SocketFile(hold.Number());
  // The folder as an X server makes it, where none has yet.
  std::error_code error;
  if (fs::create_directory("/tmp/.X11-unix", error)) fs::permissions("/tmp/.X11-unix", fs::perms(01777), error);
  // The socket file as a killed server leaves it: bound, and its socket gone.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  ASSERT_TRUE(bound) << path << ": " << std::strerror(errno);

  EXPECT_NONFATAL_FAILURE(hold.Release(), "left " + path + " behind");
  std::remove(path.c_str());
}

}  // namespace
