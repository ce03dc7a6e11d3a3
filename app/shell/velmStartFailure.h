// A start that cannot build its application object ends with status 1 and one line that names what
// failed, where Qt would abort with a core and advise a reinstall: the display (which one, and
// whether nothing serves it or its server refused the program; scripts/run.sh is advised only where
// its virtual display would serve) or the platform plug-in (which one, and Qt's reason). Qt's
// messages of a failing start are held while it runs and become the line's words; a start that
// goes on lets them out as they came. The display is named from the environment, as the plug-in
// read it, and looked at once the start has failed.
#pragma once

#include <string>
#include <vector>

namespace velmStartFailure {

// From main, before the application object (and after velmDisplayLoss::Install): watches Qt's
// messages and the start's crashes until Opened.
void Watch();

// The application object is built: what was held goes out as it came, and the watch ends.
void Opened();

// Ends the program at once with status 0, once what the start held is out: a signal that asks
// the program to end while it starts, before the show's close can take it. Safe in a signal
// handler.
[[noreturn]] void EndInterrupted();

// One of Qt's messages held during the start.
struct QtMessage {
  std::string category;
  std::string text;
};

// What the start heard before Qt gave it up.
struct Start {
  std::vector<QtMessage> held;  // Qt's messages of a platform that could not be opened
  // Qt's loader's reports of libraries it could not load, where the start took its report
  // (loaderHeard: not where someone had it on to see it, which shows it on the terminal).
  std::vector<std::string> loadFailures;
  bool loaderHeard = true;
  std::string fatal;  // the message Qt ends the start on, where it is not among the held ones
};

struct Failure {
  std::string reason;  // the line's headline: "Display : <reason>, the program ends"
  std::string detail;  // Qt's own words, in the line's brackets
  // Whether the display or the platform plug-in is named; a warning that QT_FATAL_WARNINGS made
  // fatal ends the start with the line only then, and is Qt's abort otherwise.
  bool named = false;
};

Failure Describe(const Start& start);

}  // namespace velmStartFailure
