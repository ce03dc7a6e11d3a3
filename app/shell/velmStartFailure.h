// What a start that could not build its application object says: the display that could not be
// opened (which one, and whether nothing serves it or its server refused the program), or the
// platform plug-in that could not be loaded (which one, and Qt's reason). The words come from Qt's
// messages held during the start and what libraries wrote straight to the terminal meanwhile;
// the display is named from the environment, as the plug-in read it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>
#include <vector>

namespace velmStartFailure {

// One of Qt's messages held during the start.
struct QtMessage {
  std::string category;
  std::string text;
};

struct Failure {
  std::string reason;  // the line's headline: "Display : <reason>, the program ends"
  std::string detail;  // Qt's own words, in the line's brackets
  // Whether the terminal output caught during the start is in the reason (an X server's words for
  // refusing the connection); else it goes out as it came.
  bool tellsCaught = false;
};

// The local addresses of an X display (":N" or "unix:N"): its socket's abstract name and its
// file; local is false for a display elsewhere.
struct LocalDisplay {
  bool local = false;
  sockaddr_un abstract{}, file{};
  socklen_t abstractLength = 0, fileLength = 0;
};
LocalDisplay LocalX(const std::string& display);

// Whether something takes connections at the display (true for one elsewhere: not looked at).
// Safe in a signal handler.
bool Served(const LocalDisplay& display);

// The line's reason for a display that was named and could not be opened, and why.
std::string CouldNotOpen(const std::string& variable, const std::string& display, const std::string& why);

// The part of a Qt library message that says a library could not be loaded and why (the loader's
// own words, "Cannot load library <file>: (<reason>)"), or "" for any other.
std::string LoadFailure(const std::string& text);

// What the start heard before it failed.
struct Start {
  std::vector<QtMessage> held;  // Qt's platform messages
  // Qt's loader's reports of libraries it could not load, where the start took its report
  // (loaderHeard: not where someone had it on to see it, which shows it on the terminal).
  std::vector<std::string> loadFailures;
  bool loaderHeard = true;
  std::string fatal;   // Qt's fatal message; empty where the start was aborted without one
  std::string caught;  // what libraries wrote to the terminal meanwhile
};

Failure Describe(const Start& start);

}  // namespace velmStartFailure
