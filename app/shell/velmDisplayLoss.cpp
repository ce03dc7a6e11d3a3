#include "velmDisplayLoss.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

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

// A Qt message as it came, its context copied: a platform plug-in that failed may be unloaded
// before the message goes out.
struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};

// While the application object is built (Install to DisplayOpened), the platform's messages wait:
// a failed start gives them as its reason on its one line, a start that opened its display lets
// them out as before. Qt's event reader thread may speak meanwhile.
std::mutex g_startLock;
bool g_starting = false;
std::vector<HeldMessage> g_held;

// Whether a Qt message says that the connection to the display broke.
bool IsDisplayLost(const char* message) {
  return message && std::strncmp(message, kConnectionBroke, sizeof kConnectionBroke - 1) == 0;
}

// Logs "Display : <reason>, the program ends" with the detail, removes the new files of stores
// under way and ends the process with status 1, running no exit handler. A failed start comes
// here too: no thread of ours runs and no file of ours is open, but the exit handlers would tear
// down Qt's globals under the application object still in its constructor.
[[noreturn]] void EndNow(const char* reason, const char* detail) {
  // One end, from whichever thread comes first; a second waits here for the process to go.
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) ::pause();
  }
  win::AbandonStoresInProgress();
  const std::string line = std::string("Display : ") + reason + ", the program ends";
  // The terminal hears it too, as it would have heard the plug-in's own message.
  if (velmLogMessage(line.c_str(), detail)) std::fprintf(stderr, "velmora: %s [%s]\n", line.c_str(), detail ? detail : "");
  // Straight to the kernel, past _exit's wrappers too: a thread checker's end-of-run work would
  // report every thread of ours cut off here (a movie's stream that had just finished, not yet
  // joined) as a leak.
  ::syscall(SYS_exit_group, EXIT_FAILURE);
  for (;;) ::pause();
}

// What a start without its display says: the display tried, and whether scripts/run.sh (which
// starts a virtual display when neither variable is set) would serve.
std::string NoDisplayReason() {
  std::string tried;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) tried += (tried.empty() ? "" : ", ") + std::string(name) + "=" + value;
  }
  if (tried.empty())
    return "the program needs a display and none is set (no DISPLAY or WAYLAND_DISPLAY); scripts/run.sh would "
           "start it on a virtual display";
  return "the program needs a display and could not open " + tried +
         " (scripts/run.sh starts a virtual display only when no DISPLAY or WAYLAND_DISPLAY is set)";
}

// The platform's own words, on one line: its held messages (which display, which plug-in), else
// the first line of the fatal message (the rest advises a reinstall, which never helps here).
std::string StartFailureDetail(const std::vector<HeldMessage>& held, const QString& fatal) {
  QString detail;
  for (const HeldMessage& message : held) detail += (detail.isEmpty() ? "" : "; ") + message.text.simplified();
  if (detail.isEmpty()) detail = fatal.section(QLatin1Char('\n'), 0, 0).simplified();
  return detail.toLocal8Bit().toStdString();
}

bool IsPlatformCategory(const char* category) { return category && std::strncmp(category, "qt.qpa", 6) == 0; }

// Whether the message was the start's to take: a platform message held, or Qt's fatal report
// that the platform could not be opened, which ends the program here.
bool TakenAtStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  std::unique_lock lock(g_startLock);
  if (!g_starting) return false;
  if (type == QtFatalMsg) {
    const std::string detail = StartFailureDetail(g_held, text);
    lock.unlock();
    EndNow(NoDisplayReason().c_str(), detail.c_str());
  }
  // Debug output stays live for whoever turned it on.
  if (type == QtDebugMsg || !IsPlatformCategory(context.category)) return false;
  g_held.push_back({type, context.file, context.function, context.category, context.line, text});
  return true;
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
    const QByteArray bytes = text.toLocal8Bit();
    if (IsDisplayLost(bytes.constData())) EndNow("the connection to the display broke", bytes.constData());
  }
  if (TakenAtStart(type, context, text)) return;
  // Qt hands back its own default handler where none was installed before.
  if (g_previous) g_previous(type, context, text);
}

void OnExit() {
  if (g_exitGuardArmed.load()) EndNow("a library ended the program while the show ran", "exit() from inside a library");
}

}  // namespace

void Install() {
  {
    std::lock_guard lock(g_startLock);
    g_starting = true;
  }
  QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
  if (previous != OnQtMessage) g_previous = previous;
}

void DisplayOpened() {
  std::vector<HeldMessage> held;
  {
    std::lock_guard lock(g_startLock);
    g_starting = false;
    held.swap(g_held);
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                     message.category.constData());
    if (g_previous) g_previous(message.type, context, message.text);
  }
}

void ArmExitGuard() {
  // Handlers run last registered first: registered now, ours runs before the GL driver's and
  // the libraries' own.
  if (!g_exitGuardRegistered.exchange(true)) std::atexit(OnExit);
  g_exitGuardArmed = true;
}

void DisarmExitGuard() { g_exitGuardArmed = false; }

}  // namespace velmDisplayLoss
