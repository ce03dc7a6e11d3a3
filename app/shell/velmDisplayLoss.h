// The program's end when its display goes away (the X server ends, a remote or virtual display
// closes). Qt's X11 plug-in then ends the process with exit(1) from inside the event loop, and the
// exit handlers would free the GL driver's state and the heap while the render thread still
// draws and the media and capture threads still run. The program ends instead at once, with
// status 1: the reason logged, the new files of stores under way removed (their targets stay as
// they were), and no exit handler or library destructor run.
//
// A start that cannot build its application object ends the same way, where Qt would abort with
// a core and advise a reinstall, with one line that names what failed: the display (which one,
// and whether nothing serves it or its server refused the program; scripts/run.sh is advised only
// where its virtual display would serve) or the platform plug-in (which one, and Qt's reason).
// No message held during the start is lost, whatever ends it: a fatal message, an abort (a
// warning that QT_FATAL_WARNINGS makes fatal), a broken connection, an exit(), a crash. A crash
// as the start opens a local X display that nothing serves then (Qt's X11 plug-in reads replies
// that never came where the server ends as it connects) is that display's failure, status 1.
#pragma once

namespace velmDisplayLoss {

// Installs the Qt message handler that recognises the broken connection and the failed start, and
// catches what libraries write to the terminal until the start ends; from main, before the
// application object.
void Install();

// The application object is built: its platform is open. What was caught and held while it was
// being built goes out as it came.
void DisplayOpened();

// While the show runs, an exit() from inside a library that got past the message handler ends
// the program the same way, before the exit handlers registered until then. Armed once the render
// thread draws (the GL driver registers its own handlers as it starts, and ours must come after),
// disarmed once the program's own end has stopped its threads.
void ArmExitGuard();
void DisarmExitGuard();

}  // namespace velmDisplayLoss
