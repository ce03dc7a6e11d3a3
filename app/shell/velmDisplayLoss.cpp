#include "velmDisplayLoss.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "velmFileReport.h"
#include "win/storefile.h"

namespace velmDisplayLoss {

namespace {

// Both of the X11 plug-in's messages before its exit(1) begin so: the event loop's check of the
// connection and Xlib's I/O error handler.
constexpr char kConnectionBroke[] = "The X11 connection broke";

QtMessageHandler g_previous = nullptr;
std::atomic<bool> g_exitGuardArmed{false};
std::atomic<bool> g_exitGuardRegistered{false};

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) &&
      text.startsWith(QLatin1String(kConnectionBroke)))
    EndNow("the connection to the display broke", text.toLocal8Bit().toStdString());
  // Qt hands back its own default handler where none was installed before.
  if (g_previous) g_previous(type, context, text);
}

void OnExit() {
  if (g_exitGuardArmed.load()) EndNow("a library ended the program while the show ran", "exit() from inside a library");
}

}  // namespace

std::string EndLine(const std::string& reason) { return "Display : " + reason + ", the program ends"; }

void EndNow(const std::string& reason, const std::string& detail) {
  // One end, from whichever thread comes first; a second waits here for the process to go.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  win::AbandonStoresInProgress();
  const std::string line = EndLine(reason);
  // The terminal hears it too, as it would have heard the plug-in's own message.
  if (velmLogMessage(line.c_str(), detail.c_str())) std::fprintf(stderr, "velmora: %s [%s]\n", line.c_str(), detail.c_str());
  // Straight to the kernel, past _exit's wrappers too: a thread checker's end-of-run work would
  // report every thread of ours cut off here (a movie's stream that had just finished, not yet
  // joined) as a leak.
  ::syscall(SYS_exit_group, EXIT_FAILURE);
  for (;;) ::pause();
}

void Install() {
  QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
  if (previous != OnQtMessage) g_previous = previous;
}

void ArmExitGuard() {
  // Handlers run last registered first: registered now, ours runs before the GL driver's and
  // the libraries' own.
  if (!g_exitGuardRegistered.exchange(true)) std::atexit(OnExit);
  g_exitGuardArmed = true;
}

void DisarmExitGuard() { g_exitGuardArmed = false; }

}  // namespace velmDisplayLoss
