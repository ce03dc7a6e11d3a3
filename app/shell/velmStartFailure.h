// What a start that could not build its application object says: the display that could not be
// opened (which one, and whether nothing serves it or its server refused the program), or the
// platform plug-in that could not be loaded (which one, and Qt's reason). The words come from Qt's
// messages held during the start and what libraries wrote straight to the terminal meanwhile;
// the display is named from the environment, as the plug-in read it.
#pragma once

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
