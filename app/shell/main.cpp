// The program: one application object whose start-up runs the whole show.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "MainFrame.h"
#include "velmApp.h"
#include "velmDisplayLoss.h"
#include "velmQtUIServices.h"
#include "velmUIServices.h"
#include "win/hugepages.h"

namespace {

std::atomic<bool> g_bCloseRequested{false};

void RequestClose(int) { g_bCloseRequested = true; }

}  // namespace

int main(int argc, char** argv) {
  // Before anything writes or starts a thread, so that every thread inherits it: a write to a
  // pipe or socket whose reader has gone fails (EPIPE) instead of ending the show by SIGPIPE.
  // Terminal output piped into a launcher or a `| head` that ended is dropped (the log keeps
  // every line), and an X connection that breaks so ends the program as any lost display does.
  // Kept across the huge-page restart below, which runs this program again.
  std::signal(SIGPIPE, SIG_IGN);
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
  QApplication application(argc, argv);
  velmDisplayLoss::DisplayOpened();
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

  CvelmApp app;
  app.InitInstance();
  const int status = app.ExitInstance();
  velmDisplayLoss::DisarmExitGuard();
  // A start that failed has shown its message; a script or session manager learns it from the
  // status.
  return app.HasStarted() ? status : EXIT_FAILURE;
}
