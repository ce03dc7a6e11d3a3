#include "velmDisplayLoss.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <iterator>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "velmFileReport.h"
#include "velmStartFailure.h"
#include "win/storefile.h"

namespace velmDisplayLoss {

namespace {

// Both of the X11 plug-in's messages before its exit(1) begin so: the event loop's check of the
// connection and Xlib's I/O error handler.
constexpr char kConnectionBroke[] = "The X11 connection broke";
// Qt's library loader, whose debug messages say which library a plug-in could not load and why.
constexpr char kLibraryCategory[] = "qt.core.library";

QtMessageHandler g_previous = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
struct sigaction g_previousAbort {};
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

// The start, from Install until the application object is built or the start has failed. Qt's
// platform messages wait: a failed start gives them as its reason on its one line, a start that
// opened its display lets them out as they came. What libraries write straight to the terminal
// meanwhile (libxcb writes there an X server's reason for refusing the connection) is caught in
// a memory file: a refusal's words go on the line, the rest goes out as it came. Qt's event
// reader thread may speak meanwhile.
std::mutex g_startLock;
bool g_starting = false;
std::vector<HeldMessage> g_held;
// The loader's reports of libraries it could not load, from its debug messages turned on for the
// start alone (never shown): why a plug-in that was found could not be loaded.
std::vector<std::string> g_loadFailures;
std::atomic<bool> g_quietLibraryDebug{false};
// The terminal's standard error, kept while the start's output is caught, and the memory file
// that catches it; -1 when nothing is caught. A signal handler reads them.
std::atomic<int> g_terminal{-1};
std::atomic<int> g_caught{-1};

// What an abort or a crash during the start writes, made ready whenever a message is held, since
// a signal handler cannot build it: Qt aborts right behind a warning that QT_FATAL_WARNINGS makes
// fatal, and a crash lets out the held messages as they came.
struct Prepared {
  char line[8192];  // the line of a failed start, for an abort
  std::size_t lineLength;
  off_t caughtUsed;  // the caught output the line gives as its reason
  char held[8192];   // the held messages, a line each
  std::size_t heldLength;
};
Prepared g_preparedTexts[2];
std::atomic<const Prepared*> g_prepared{nullptr};

// A crash while the start opens a local X display that has gone meanwhile (Qt's X11 plug-in reads
// replies its server never sent) is that display's loss: the start ends as a failed one does,
// with this line. Empty where the start opens another platform or a display elsewhere.
velmStartFailure::LocalDisplay g_startDisplay;
char g_goneLine[1024];
std::size_t g_goneLength = 0;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS};
struct sigaction g_previousCrash[std::size(kCrashSignals)];

// Whether a Qt message says that the connection to the display broke.
bool IsDisplayLost(const char* message) {
  return message && std::strncmp(message, kConnectionBroke, sizeof kConnectionBroke - 1) == 0;
}

std::string EndLine(const std::string& reason) { return "Display : " + reason + ", the program ends"; }

// Logs "Display : <reason>, the program ends" with the detail, removes the new files of stores
// under way and ends the process with status 1, running no exit handler. A failed start comes
// here too: no thread of ours runs and no file of ours is open, but the exit handlers would tear
// down Qt's globals under the application object still in its constructor.
[[noreturn]] void EndNow(const std::string& reason, const std::string& detail) {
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

// All of it, or as much as the descriptor takes: a terminal that has gone drops the rest.
// Safe in a signal handler, as are the two below.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteCaught(int caught, off_t from) {
  char buffer[4096];
  for (ssize_t got; (got = ::pread(caught, buffer, sizeof buffer, from)) > 0; from += got)
    WriteAll(STDERR_FILENO, buffer, static_cast<std::size_t>(got));
}

// Standard error back to the terminal, which then gets what was caught after `used` (the part
// that a failed start's line gives as its reason).
void StopCatching(off_t used) {
  const int terminal = g_terminal.exchange(-1), caught = g_caught.exchange(-1);
  if (terminal < 0) return;
  ::dup2(terminal, STDERR_FILENO);
  ::close(terminal);
  WriteCaught(caught, used);
  ::close(caught);
}

void StartCatching() {
  const int caught = ::memfd_create("velmora-start-output", MFD_CLOEXEC);
  const int terminal = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (caught < 0 || terminal < 0 || ::dup2(caught, STDERR_FILENO) < 0) {
    if (caught >= 0) ::close(caught);
    if (terminal >= 0) ::close(terminal);
    return;
  }
  g_terminal = terminal;
  g_caught = caught;
}

std::string ReadCaught() {
  std::string text;
  const int caught = g_caught.load();
  char buffer[4096];
  for (ssize_t got; caught >= 0 && (got = ::pread(caught, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// Qt's handler before ours, on the terminal also while the start's output is caught. Under
// g_startLock.
void PassOnAtStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const int terminal = g_terminal.load();
  if (terminal >= 0) ::dup2(terminal, STDERR_FILENO);
  if (g_previous) g_previous(type, context, text);
  if (terminal >= 0) ::dup2(g_caught.load(), STDERR_FILENO);
}

// Why the start failed, as its line says it. Under g_startLock.
velmStartFailure::Failure DescribeStart(const QString& fatal, const std::string& caught) {
  velmStartFailure::Start start;
  for (const HeldMessage& message : g_held)
    start.held.push_back({message.category.toStdString(), message.text.toStdString()});
  start.loadFailures = g_loadFailures;
  start.loaderHeard = g_quietLibraryDebug.load();
  start.fatal = fatal.toStdString();
  start.caught = caught;
  return velmStartFailure::Describe(start);
}

// Copies as much of the text as fits, ending in a new line.
std::size_t Keep(char* to, std::size_t room, const std::string& text) {
  const std::size_t length = std::min(text.size(), room);
  std::memcpy(to, text.data(), length);
  if (length > 0) to[length - 1] = '\n';
  return length;
}

// Under g_startLock.
void PrepareLines() {
  const std::string caught = ReadCaught();
  const velmStartFailure::Failure failure = DescribeStart(QString(), caught);
  std::string held;
  for (const HeldMessage& message : g_held) held += message.text.toStdString() + "\n";
  Prepared* next = g_prepared.load() == &g_preparedTexts[0] ? &g_preparedTexts[1] : &g_preparedTexts[0];
  next->lineLength = Keep(next->line, sizeof next->line, "velmora: " + EndLine(failure.reason) + " [" + failure.detail + "]\n");
  next->caughtUsed = failure.tellsCaught ? static_cast<off_t>(caught.size()) : 0;
  next->heldLength = Keep(next->held, sizeof next->held, held);
  g_prepared = next;
}

// An abort during the start: with a message held, the start ends as a failed one does; with none,
// the abort goes on as it would have (the handler is reset as it runs), after what was caught.
void OnAbortAtStart(int) {
  const Prepared* prepared = g_prepared.load();
  StopCatching(prepared ? prepared->caughtUsed : 0);
  if (!prepared) return;
  WriteAll(STDERR_FILENO, prepared->line, prepared->lineLength);
  ::syscall(SYS_exit_group, EXIT_FAILURE);
}

// A crash during the start: where its X display has gone, the start ends as a failed one does;
// else the crash goes on as it would have, once what was caught and held is out.
void OnCrashAtStart(int signal) {
  const Prepared* prepared = g_prepared.load();
  StopCatching(0);
  if (prepared) WriteAll(STDERR_FILENO, prepared->held, prepared->heldLength);
  if (g_goneLength > 0 && !velmStartFailure::Served(g_startDisplay)) {
    WriteAll(STDERR_FILENO, g_goneLine, g_goneLength);
    ::syscall(SYS_exit_group, EXIT_FAILURE);
  }
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    if (kCrashSignals[i] == signal) ::sigaction(signal, &g_previousCrash[i], nullptr);
}

void OnSignalsAtStart() {
  struct sigaction onAbort {}, onCrash {};
  onAbort.sa_handler = OnAbortAtStart;
  onAbort.sa_flags = SA_RESETHAND;
  sigemptyset(&onAbort.sa_mask);
  ::sigaction(SIGABRT, &onAbort, &g_previousAbort);
  onCrash.sa_handler = OnCrashAtStart;
  sigemptyset(&onCrash.sa_mask);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &onCrash, &g_previousCrash[i]);
}

void SignalsAsBefore() {
  ::sigaction(SIGABRT, &g_previousAbort, nullptr);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &g_previousCrash[i], nullptr);
}

// The line of a crash as the start's X display went, where Qt will open a local X display.
void PrepareGoneLine() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  if ((platform && *platform && std::strncmp(platform, "xcb", 3) != 0) || !display) return;
  g_startDisplay = velmStartFailure::LocalX(display);
  if (!g_startDisplay.local) return;
  const std::string reason = velmStartFailure::CouldNotOpen("DISPLAY", display, "nothing serves it");
  g_goneLength = Keep(g_goneLine, sizeof g_goneLine,
                      "velmora: " + EndLine(reason) + " [Qt's X11 plug-in crashed as it opened the display]\n");
}

// Ends a start that went on (its application object built, or an exit() inside it): what it
// caught and held goes out as it came.
void FinishStart() {
  std::vector<HeldMessage> held;
  {
    std::lock_guard lock(g_startLock);
    if (!g_starting) return;
    g_starting = false;
    SignalsAsBefore();
    g_prepared = nullptr;
    StopCatching(0);
    held.swap(g_held);
    g_loadFailures.clear();
  }
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                     message.category.constData());
    if (g_previous) g_previous(message.type, context, message.text);
  }
}

// For the start only, the library loader's debug messages are on (unless someone turned them
// on to see): why a plug-in that was found could not be loaded.
void StartFilter(QLoggingCategory* category) {
  if (g_previousFilter) g_previousFilter(category);
  if (std::strcmp(category->categoryName(), kLibraryCategory) == 0 && !category->isDebugEnabled()) {
    category->setEnabled(QtDebugMsg, true);
    g_quietLibraryDebug = true;
  }
}

bool IsPlatformCategory(const char* category) { return category && std::strncmp(category, "qt.qpa", 6) == 0; }

// Whether the message was the start's to take: a platform message held, one of the loader's
// quiet reports, any other sent on to the terminal, or Qt's fatal report that the platform
// could not be opened, which ends the program here.
bool TakenAtStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  std::unique_lock lock(g_startLock);
  if (!g_starting) return false;
  if (type == QtFatalMsg) {
    const std::string caught = ReadCaught();
    const velmStartFailure::Failure failure = DescribeStart(text, caught);
    g_starting = false;
    StopCatching(failure.tellsCaught ? static_cast<off_t>(caught.size()) : 0);
    lock.unlock();
    EndNow(failure.reason, failure.detail);
  }
  if (type == QtDebugMsg && g_quietLibraryDebug && context.category &&
      std::strcmp(context.category, kLibraryCategory) == 0) {
    const std::string failure = velmStartFailure::LoadFailure(text.toStdString());
    if (!failure.empty()) g_loadFailures.push_back(failure);
    return true;
  }
  // Debug output stays live for whoever turned it on.
  if (type == QtDebugMsg || !IsPlatformCategory(context.category)) {
    PassOnAtStart(type, context, text);
    return true;
  }
  g_held.push_back({type, context.file, context.function, context.category, context.line, text});
  PrepareLines();
  return true;
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
    const QByteArray bytes = text.toLocal8Bit();
    if (IsDisplayLost(bytes.constData())) {
      std::string detail = bytes.toStdString();
      {
        // Broken while the start was still under way: what it held goes with the reason.
        std::lock_guard lock(g_startLock);
        if (g_starting) {
          for (const HeldMessage& message : g_held) detail += "; " + message.text.simplified().toStdString();
          g_starting = false;
          StopCatching(0);
        }
      }
      EndNow("the connection to the display broke", detail);
    }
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
    StartCatching();
    PrepareGoneLine();
  }
  OnSignalsAtStart();
  // An exit() inside the start still lets out what it held.
  std::atexit(FinishStart);
  g_previousFilter = QLoggingCategory::installFilter(StartFilter);
  QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
  if (previous != OnQtMessage) g_previous = previous;
}

void DisplayOpened() {
  // The loader's debug messages off again first, so that none gets out.
  QLoggingCategory::installFilter(g_previousFilter);
  g_quietLibraryDebug = false;
  FinishStart();
}

void ArmExitGuard() {
  // Handlers run last registered first: registered now, ours runs before the GL driver's and
  // the libraries' own.
  if (!g_exitGuardRegistered.exchange(true)) std::atexit(OnExit);
  g_exitGuardArmed = true;
}

void DisarmExitGuard() { g_exitGuardArmed = false; }

}  // namespace velmDisplayLoss
