// The program tests' virtual displays leave /tmp as they found it, and one taken away under its
// program keeps its number from every other X server, from the signal that ends it to the end of
// the session: a server starting beside never finds the number free between the end of ours and
// the hold, and no socket file of it is left, however it ended.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

struct Ending {
  int signal;
  const char* name;
};

const Ending kEndings[] = {{SIGKILL, "Killed"}, {SIGTERM, "EndedPolitely"}};

class TestDisplayTakenAway : public ::testing::TestWithParam<Ending> {};

TEST_P(TestDisplayTakenAway, KeepsItsNumberFromEveryServerAndLeavesNoSocketFile) {
  const std::string missing = xvfbprogram::MissingXTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: no virtual display can be started";
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR, "640x480x24", WaitingProgram);
  ASSERT_TRUE(session.Ready()) << session.Logs();
  const int number = std::atoi(session.Display().c_str() + 1);

  // A server starting beside tries the number again and again while the display is taken away,
  // as Xvfb -displayfd tries each number in turn.
  std::atomic<bool> done{false};
  std::atomic<int> taken{0};
  std::thread beside([&] {
    DisplayNumberHold other;
    while (!done) {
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
