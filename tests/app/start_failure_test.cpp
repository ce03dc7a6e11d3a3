// What a failed start's line says, for the failures the program tests cannot stage on this
// machine or only by chance (a Wayland display, an X server that closes the connection without a
// word or ends while the plug-in connects, an X11 plug-in that misses a library) and for the rules
// between them: the display is blamed where its plug-in loaded and gave up (an abort, only where
// the plug-in said it could not connect), the plug-in where it could not be loaded; the virtual
// display is advised only where scripts/run.sh would start one that the plug-in can use; terminal
// output caught during the start is taken as a server's refusal only where a server answered.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "velmStartFailure.h"
#include "xvfb_program.h"

namespace {

namespace fs = std::filesystem;
using velmStartFailure::QtMessage;

const QtMessage kXcbNoConnection{"qt.qpa.xcb", "could not connect to display :0"};
const QtMessage kWaylandNoConnection{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"};
const QtMessage kXcbNotLoaded{"qt.qpa.plugin", "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."};

// A local X display whose server listens and never answers: the connection is taken, then
// nothing. Its abstract name only, so no file is left behind.
class SilentServer {
 public:
  SilentServer() {
    for (int number = 950; number < 1950 && m_fd < 0; ++number) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 4) == 0) {
        m_fd = fd;
        m_display = ":" + std::to_string(number);
      } else if (fd >= 0) {
        close(fd);
      }
    }
  }
  ~SilentServer() {
    if (m_fd >= 0) close(m_fd);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  const std::string& Display() const { return m_display; }

 private:
  int m_fd = -1;
  std::string m_display;
};

// Where the display is, as the case sets the environment up.
enum class Where { kNoneSet, kWaylandOnly, kWaylandNothingServes, kXSilentServer, kXNothingServes };

constexpr char kGaveUp[] = "This application failed to start because no Qt platform plugin could be initialized.";

struct Case {
  const char* name;
  std::vector<QtMessage> held;
  std::vector<std::string> loadFailures = {};
  bool loaderHeard = true;
  const char* fatal = kGaveUp;  // "": the start was aborted
  const char* caught = "";
  Where where = Where::kNoneSet;
  const char* fatalWarnings = nullptr;  // QT_FATAL_WARNINGS, or null
  const char* reason = "";              // how the reason begins; "<display>" stands for the display set up
  bool tellsCaught = false;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {.name = "WaylandWithNoDisplaySet",
     .held = {kWaylandNoConnection},
     .reason = "the program needs a display and none is set (no WAYLAND_DISPLAY for the platform plug-in \"wayland\")"},
    {.name = "WaylandDisplayNothingServes",
     .held = {kWaylandNoConnection},
     .where = Where::kWaylandNothingServes,
     .reason = "the program needs a display and could not open WAYLAND_DISPLAY=<display> (nothing serves it)"},
    // scripts/run.sh starts no virtual display where WAYLAND_DISPLAY is set.
    {.name = "XcbWithOnlyAWaylandDisplay",
     .held = {kXcbNoConnection, kXcbNotLoaded},
     .where = Where::kWaylandOnly,
     .reason = "the program needs a display and none is set (no DISPLAY for the platform plug-in \"xcb\")"},
    // A server that says nothing has not refused the program; what was caught is not its words.
    {.name = "XServerClosesWithoutAWord",
     .held = {kXcbNoConnection},
     .where = Where::kXSilentServer,
     .reason = "the program needs a display and could not open DISPLAY=<display> (its server took the connection "
               "but did not complete it)"},
    {.name = "XServerRefusesWithItsWords",
     .held = {kXcbNoConnection},
     .caught = "Invalid MIT-MAGIC-COOKIE-1 key\n",
     .where = Where::kXSilentServer,
     .reason = "the program needs a display and could not open DISPLAY=<display> (its server refused the "
               "connection: Invalid MIT-MAGIC-COOKIE-1 key; the program's cookie comes from XAUTHORITY=/nowhere/cookies)",
     .tellsCaught = true},
    {.name = "CaughtOutputWithNoServerIsNoRefusal",
     .held = {kXcbNoConnection},
     .caught = "a library's own line\n",
     .reason = "the program needs a display and none is set (no DISPLAY or WAYLAND_DISPLAY); scripts/run.sh"},
    // The X11 plug-in loaded and said something else, or nothing, then Qt gave it up: its server
    // ended while it connected.
    {.name = "XServerGoneWhileThePluginConnected",
     .held = {{"qt.qpa.xcb", "XKeyboard extension not present on the X server"}, kXcbNotLoaded},
     .where = Where::kXNothingServes,
     .reason = "the program needs a display and could not open DISPLAY=<display> (nothing serves it)"},
    {.name = "XServerGoneWithNothingSaid",
     .held = {kXcbNotLoaded},
     .where = Where::kXNothingServes,
     .reason = "the program needs a display and could not open DISPLAY=<display> (nothing serves it)"},
    // The same found plug-in that its loader could not load, or where the loader's report went to
    // whoever had it on: the plug-in is named.
    {.name = "XcbPluginMissesALibrary",
     .held = {kXcbNotLoaded},
     .loadFailures = {"Cannot load library /qt/platforms/libqxcb.so: (libxcb-cursor.so.0: cannot open shared "
                      "object file: No such file or directory)"},
     .where = Where::kXNothingServes,
     .reason = "the platform plug-in \"xcb\" could not be loaded"},
    {.name = "XcbPluginFailedWithTheLoaderUnheard",
     .held = {kXcbNotLoaded},
     .loaderHeard = false,
     .where = Where::kXNothingServes,
     .reason = "the platform plug-in \"xcb\" could not be loaded"},
    // A plug-in's warning that QT_FATAL_WARNINGS made fatal, with no failure of display or plug-in.
    {.name = "AbortedAtAFatalWarning",
     .held = {{"qt.qpa.xcb", "QXcbConnection: XCB error: 3 (BadWindow)"}},
     .fatal = "",
     .fatalWarnings = "1",
     .reason = "the start was aborted at a warning made fatal by QT_FATAL_WARNINGS=1"},
    {.name = "FatalWithNoPluginNamed",
     .held = {},
     .fatal = "QGuiApplication: no screens",
     .reason = "Qt could not start the application"},
};

class StartFailure : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XAUTHORITY", "QT_FATAL_WARNINGS",
                             "QT_FATAL_CRITICALS"}) {
      const char* value = std::getenv(name);
      m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

TEST_P(StartFailure, NamesWhatFailedAndTakesOnlyAServersWordsAsItsReason) {
  const Case& c = GetParam();
  SilentServer server;
  xvfbprogram::DisplayNumberHold unserved;
  std::string display;
  setenv("XAUTHORITY", "/nowhere/cookies", 1);
  if (c.fatalWarnings) setenv("QT_FATAL_WARNINGS", c.fatalWarnings, 1);
  switch (c.where) {
    case Where::kNoneSet:
      break;
    case Where::kWaylandOnly:
      setenv("WAYLAND_DISPLAY", "wayland-0", 1);
      break;
    case Where::kWaylandNothingServes:
      // A runtime folder with no compositor's socket in it.
      display = "wayland-velmora-none";
      setenv("XDG_RUNTIME_DIR", fs::temp_directory_path().c_str(), 1);
      ASSERT_FALSE(fs::exists(fs::temp_directory_path() / display));
      setenv("WAYLAND_DISPLAY", display.c_str(), 1);
      break;
    case Where::kXSilentServer:
      ASSERT_FALSE(server.Display().empty()) << "no display number free for the silent server";
      display = server.Display();
      setenv("DISPLAY", display.c_str(), 1);
      break;
    case Where::kXNothingServes:
      ASSERT_TRUE(unserved.TakeUnserved(900)) << "no display number free to hold";
      display = ":" + std::to_string(unserved.Number());
      setenv("DISPLAY", display.c_str(), 1);
      break;
  }

  const velmStartFailure::Failure failure =
      velmStartFailure::Describe({c.held, c.loadFailures, c.loaderHeard, c.fatal, c.caught});
  std::string reason = c.reason;
  if (const std::size_t at = reason.find("<display>"); at != std::string::npos) reason.replace(at, 9, display);
  EXPECT_EQ(0u, failure.reason.find(reason)) << failure.reason;
  EXPECT_EQ(c.tellsCaught, failure.tellsCaught);
  // Qt's words are all on the line, whatever it blames.
  for (const QtMessage& message : c.held) {
    std::string words = message.text;
    if (words.back() == '.') words.pop_back();
    EXPECT_NE(std::string::npos, failure.detail.find(words)) << failure.detail;
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, StartFailure, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
