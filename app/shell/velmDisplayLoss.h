// The program's end when its display goes away (the X server ends, a remote or virtual display
// closes). Qt's X11 plug-in then ends the process with exit(1) from inside the event loop, and the
// exit handlers would free the GL driver's state and the heap while the render thread still
// draws and the media and capture threads still run. The program ends instead at once, with
// status 1: the reason logged, the new files of stores under way removed (their targets stay as
// they were), and no exit handler or library destructor run.
#pragma once

#include <string>

namespace velmDisplayLoss {

// Installs the Qt message handler that recognises the broken connection; from main, before the
// application object.
void Install();

// "Display : <reason>, the program ends": the line of every end of the program for its display.
std::string EndLine(const std::string& reason);

// Logs the end's line with the detail (and says it on the terminal),
// removes the new files of stores under way and ends the process with status 1, running no exit
// handler. A start that failed ends here too: the log is not open yet, so the terminal alone has
// the line.
[[noreturn]] void EndNow(const std::string& reason, const std::string& detail);

// While the show runs, an exit() from inside a library that got past the message handler ends
// the program the same way, before the exit handlers registered until then. Armed once the render
// thread draws (the GL driver registers its own handlers as it starts, and ours must come after),
// disarmed once the program's own end has stopped its threads.
void ArmExitGuard();
void DisarmExitGuard();

}  // namespace velmDisplayLoss
