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

// held: Qt's platform messages of the start; loadFailures: Qt's reports of libraries it could not
// load; fatal: Qt's fatal message, empty where the start was aborted without one; caught: what
// libraries wrote to the terminal meanwhile.
Failure Describe(const std::vector<QtMessage>& held, const std::vector<std::string>& loadFailures,
                 const std::string& fatal, const std::string& caught);

}  // namespace velmStartFailure
