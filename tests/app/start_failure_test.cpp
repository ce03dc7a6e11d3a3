// What a failed start's line says, for the failures the program tests cannot stage on this
// machine or only by chance (a Wayland display, an X server that takes the connection and lets the
// program go, or that ends while the plug-in connects, an X11 plug-in that misses a library) and for
// the rules between them: the display is blamed where its plug-in loaded and gave up, the plug-in
// where it could not be loaded; the virtual display is advised only where scripts/run.sh would
// start one that the plug-in can use; a warning made fatal that names neither stays Qt's abort.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "silent_display.h"
#include "velmStartFailure.h"
#include "xvfb_program.h"

namespace {

namespace fs = std::filesystem;
using velmStartFailure::QtMessage;

const QtMessage kXcbNoConnection{"qt.qpa.xcb", "could not connect to display :0"};
const QtMessage kWaylandNoConnection{"qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"};
const QtMessage kXcbNotLoaded{"qt.qpa.plugin", "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."};

// Where the display is, as the case sets the environment up.
enum class Where { kNoneSet, kWaylandOnly, kWaylandNothingServes, kXSilentServer, kXNothingServes };

constexpr char kGaveUp[] = "This application failed to start because no Qt platform plugin could be initialized.";

struct Case {
  const char* name;
  std::vector<QtMessage> held;
  std::vector<std::string> loadFailures = {};
  bool loaderHeard = true;
  const char* fatal = kGaveUp;  // the message Qt ends the start on, where it is not a held one
  Where where = Where::kNoneSet;
  const char* reason = "";  // how the reason begins; "<display>" stands for the display set up
  bool named = true;        // the display or the plug-in is named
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
    // A server that takes the connection and lets the program go refused it; its words, where it
    // gave any, are the X library's line on the terminal.
    {.name = "XServerTakesTheConnectionAndLetsGo",
     .held = {kXcbNoConnection},
     .where = Where::kXSilentServer,
     .reason = "the program needs a display and could not open DISPLAY=<display> (its server refused the "
               "connection; the program's cookie comes from XAUTHORITY=/nowhere/cookies)"},
    // The X11 plug-in loaded, said nothing of a connection, and Qt gave it up: its server ended
    // while it connected.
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
    // A warning that QT_FATAL_WARNINGS made fatal names neither: Qt's abort goes on.
    {.name = "WarningMadeFatalOfNoFailedPlatform",
     .held = {},
     .fatal = "QXcbConnection: XCB error: 3 (BadWindow)",
     .reason = "Qt could not start the application",
     .named = false},
    // Qt's own fatal message names neither: the line gives it.
    {.name = "FatalWithNoPluginNamed",
     .held = {},
     .fatal = "QGuiApplication: no screens",
     .reason = "Qt could not start the application",
     .named = false},
};

class StartFailure : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XAUTHORITY"}) {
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

TEST_P(StartFailure, NamesWhatFailed) {
  const Case& c = GetParam();
  SilentServer server;
  xvfbprogram::DisplayNumberHold unserved;
  std::string display;
  setenv("XAUTHORITY", "/nowhere/cookies", 1);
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

  const velmStartFailure::Failure failure = velmStartFailure::Describe({c.held, c.loadFailures, c.loaderHeard, c.fatal});
  std::string reason = c.reason;
  if (const std::size_t at = reason.find("<display>"); at != std::string::npos) reason.replace(at, 9, display);
  EXPECT_EQ(0u, failure.reason.find(reason)) << failure.reason;
  EXPECT_EQ(c.named, failure.named);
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
