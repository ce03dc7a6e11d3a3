// The program: one application object whose start-up runs the whole show.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "MainFrame.h"
#include "velmApp.h"
#include "velmDisplayLoss.h"
#include "velmQtUIServices.h"
#include "velmStartFailure.h"
#include "velmUIServices.h"
#include "win/hugepages.h"

namespace {

std::atomic<bool> g_bCloseRequested{false};
std::atomic<bool> g_bCloseWatched{false};

void RequestClose(int) {
  // Before the close watch runs (a start that hangs as it opens its display) nothing would take
  // the request: the program ends at once.
  if (!g_bCloseWatched.load()) velmStartFailure::EndInterrupted();
  g_bCloseRequested = true;
}

// The terminal as the program finds it. A standard stream that is closed reads and writes nothing,
// so that no file the program opens becomes it. Output into a pipe or a terminal goes through a
// description of the program's own that never waits: what a reader that has stopped reading (a
// full pipe, a stalled remote terminal) cannot take now is dropped, and the show goes on; the
// log keeps every line. The caller's own description of it is left as it was.
void KeepStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      ::open("/dev/null", O_RDWR);  // the lowest free descriptor: this one
      continue;
    }
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (fd == STDIN_FILENO || ::fstat(fd, &status) != 0 || (flags & O_NONBLOCK) ||
        !(S_ISFIFO(status.st_mode) || ::isatty(fd)))
      continue;
    const int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) continue;  // a pipe whose reader has gone: its writes fail at once as they are
    ::dup2(own, fd);
    ::close(own);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything writes or starts a thread, so that every thread inherits it: a write to a
  // pipe or socket whose reader has gone fails (EPIPE) instead of ending the show by SIGPIPE.
  // Terminal output piped into a launcher or a `| head` that ended is dropped (the log keeps
  // every line), and an X connection that breaks so ends the program as any lost display does.
  // Kept across the huge-page restart below, which runs this program again.
  std::signal(SIGPIPE, SIG_IGN);
  KeepStandardStreams();
  // Then, before any thread or window: large textures get their memory in huge pages.
  win::StartWithHugePageMemory();
  // Ctrl+C or a polite kill closes the show the way the close command does; the sound library
  // would otherwise take these signals for itself.
  setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
  std::signal(SIGINT, RequestClose);
  std::signal(SIGTERM, RequestClose);

  // A display that goes away ends the program at once, with its reason in the log; a start that
  // cannot open its display or platform plug-in ends with status 1 and a line naming which.
  velmDisplayLoss::Install();
  velmStartFailure::Watch();
  QApplication application(argc, argv);
  velmStartFailure::Opened();
  velmQtUIServices::InstallKitTranslation();
  // The program's own dialogs behind the seam, for as long as it runs.
  velmQtUIServices dialogs;
  velmSetUIServices(&dialogs);
  QTimer closeWatch;
  QObject::connect(&closeWatch, &QTimer::timeout, [] {
    // The show runs (and the GL driver has started): an exit from inside a library now ends it
    // before anything is torn down under the render thread.
    if (velmGetApp() && velmGetApp()->HasStarted()) velmDisplayLoss::ArmExitGuard();
    if (!g_bCloseRequested.exchange(false)) return;
    // A message box up at start-up is answered first; start-up then ends by itself.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    if (CMainFrame* frame = velmGetApp() ? velmGetApp()->GetMainFrame() : nullptr) frame->PostClose();
  });
  closeWatch.start(100);
  g_bCloseWatched = true;

  CvelmApp app;
  app.InitInstance();
  const int status = app.ExitInstance();
  velmDisplayLoss::DisarmExitGuard();
  // A start that failed has shown its message; a script or session manager learns it from the
  // status.
  return app.HasStarted() ? status : EXIT_FAILURE;
}
