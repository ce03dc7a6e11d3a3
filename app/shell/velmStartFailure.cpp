#include "velmStartFailure.h"

#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <system_error>

#include "velmDisplayLoss.h"

namespace velmStartFailure {

namespace {

// ---------------------------------------------------------------------------------------------
// Where the display is, as a connection to its address finds it

// What a connection to a display's address met: something that takes connections, nothing, or
// no answer (a network display out of reach), with the system's reason.
enum class Reach { kAccepted, kNothingThere, kNoAnswer };

struct Probe {
  Reach reach;
  std::string why;
};

// A network display that has not answered by then counts as out of reach.
constexpr int kNetworkPatienceMs = 1000;

std::string ErrorText(int error) { return std::generic_category().message(error); }

// 0 where something takes connections at the address, else why not. Safe in a signal handler.
int ConnectError(const sockaddr* address, socklen_t length) {
  const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  int error = connect(fd, address, length) == 0 ? 0 : errno;
  if (error == EINPROGRESS) {
    pollfd out{fd, POLLOUT, 0};
    socklen_t size = sizeof error;
    if (poll(&out, 1, kNetworkPatienceMs) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      error = ETIMEDOUT;
  }
  close(fd);
  // A local socket whose queue is full has a server behind it all the same.
  return error == EAGAIN ? 0 : error;
}

Probe Connect(const sockaddr* address, socklen_t length) {
  const int error = ConnectError(address, length);
  if (error == 0) return {Reach::kAccepted, ""};
  if (error == ECONNREFUSED || error == ENOENT) return {Reach::kNothingThere, ErrorText(error)};
  return {Reach::kNoAnswer, ErrorText(error)};
}

// A local socket's address: its file, or its abstract name (no file) where abstract. False where
// the name is too long for one.
bool LocalAddress(const std::string& name, bool abstract, sockaddr_un& address, socklen_t& length) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::size_t skip = abstract ? 1 : 0;
  if (skip + name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + skip, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + skip + name.size());
  return true;
}

// The local addresses of an X display (":N" or "unix:N"): its socket's abstract name and its
// file; local is false for a display elsewhere.
struct LocalDisplay {
  bool local = false;
  sockaddr_un abstract{}, file{};
  socklen_t abstractLength = 0, fileLength = 0;
};

// The display's number and host from "[host]:N[.S]"; false for no display name.
bool ParseX(const std::string& display, std::string& host, int& number) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos || colon + 1 == display.size() ||
      !std::isdigit(static_cast<unsigned char>(display[colon + 1])))
    return false;
  number = std::atoi(display.c_str() + colon + 1);
  host = display.substr(0, colon);
  return true;
}

LocalDisplay LocalX(const std::string& display) {
  LocalDisplay local;
  std::string host;
  int number = 0;
  if (!ParseX(display, host, number) || (!host.empty() && host != "unix")) return local;
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  local.local = LocalAddress(socket, true, local.abstract, local.abstractLength) &&
                LocalAddress(socket, false, local.file, local.fileLength);
  return local;
}

Probe ConnectLocal(const sockaddr_un& address, socklen_t length) {
  return Connect(reinterpret_cast<const sockaddr*>(&address), length);
}

// An X display, where libxcb would look for it: the local socket (its abstract name first, then
// its file) for ":N" and "unix:N", TCP port 6000 + N on the host for the rest.
Probe ProbeX(const std::string& display) {
  const LocalDisplay local = LocalX(display);
  if (local.local) {
    const Probe abstract = ConnectLocal(local.abstract, local.abstractLength);
    return abstract.reach == Reach::kAccepted ? abstract : ConnectLocal(local.file, local.fileLength);
  }
  std::string host;
  int number = 0;
  if (!ParseX(display, host, number)) return {Reach::kNoAnswer, "not a display name"};
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int error = getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found))
    return {Reach::kNoAnswer, gai_strerror(error)};
  Probe probe{Reach::kNoAnswer, "no address"};
  for (const addrinfo* address = found; address && probe.reach != Reach::kAccepted; address = address->ai_next)
    probe = Connect(address->ai_addr, address->ai_addrlen);
  freeaddrinfo(found);
  return probe;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A Wayland display: its socket, named by itself when absolute, else in XDG_RUNTIME_DIR.
Probe ProbeWayland(const std::string& display) {
  const std::string folder = Variable("XDG_RUNTIME_DIR");
  const std::string path = display.front() == '/' ? display : folder + "/" + display;
  if (display.front() != '/' && folder.empty()) return {Reach::kNoAnswer, "XDG_RUNTIME_DIR is not set"};
  sockaddr_un address;
  socklen_t length = 0;
  if (!LocalAddress(path, false, address, length)) return {Reach::kNoAnswer, ErrorText(ENAMETOOLONG)};
  return ConnectLocal(address, length);
}

// ---------------------------------------------------------------------------------------------
// What failed, from Qt's words and the display's address

// A platform plug-in that opens a display, and its message when it could not.
struct DisplayPlugin {
  const char* name;
  const char* category;
  const char* failure;   // how its message begins
  const char* variable;  // the display it opens
  Probe (*probe)(const std::string& display);
  bool cookies;  // the server lets in clients that show its cookie (XAUTHORITY)
};

constexpr DisplayPlugin kDisplayPlugins[] = {
    {"xcb", "qt.qpa.xcb", "could not connect to display", "DISPLAY", ProbeX, true},
    {"wayland", "qt.qpa.wayland", "Failed to create wl_display", "WAYLAND_DISPLAY", ProbeWayland, false},
};

// The category of Qt's platform loader, which says which plug-in it could not find or load.
constexpr char kLoaderCategory[] = "qt.qpa.plugin";

bool InCategory(const std::string& category, const char* prefix) { return category.rfind(prefix, 0) == 0; }

// Runs of white space as one space, none at the ends: a message on the line.
std::string Simplified(const std::string& text) {
  std::string simple;
  for (const char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) simple += c;
    else if (!simple.empty() && simple.back() != ' ') simple += ' ';
  }
  if (!simple.empty() && simple.back() == ' ') simple.pop_back();
  return simple;
}

// Adds a message to the words on the line, each after a "; " that ends it.
void Append(std::string& words, const std::string& more) {
  std::string simple = Simplified(more);
  if (!simple.empty() && simple.back() == '.') simple.pop_back();
  if (simple.empty()) return;
  if (!words.empty()) words += "; ";
  words += simple;
}

// Why a display that was named could not be opened, as far as its address tells. A server that
// took the connection and let the plug-in go refused it; its own words, where it gave any, are on
// the terminal above the line (the X library writes them there).
std::string WhyNotOpened(const DisplayPlugin& plugin, const Probe& probe) {
  switch (probe.reach) {
    case Reach::kNothingThere:
      return "nothing serves it";
    case Reach::kNoAnswer:
      return "it could not be reached: " + probe.why;
    case Reach::kAccepted:
      break;
  }
  std::string why = "its server refused the connection";
  if (plugin.cookies) {
    const std::string authority = Variable("XAUTHORITY");
    why += authority.empty() ? "; the program's cookie comes from ~/.Xauthority, as no XAUTHORITY is set"
                             : "; the program's cookie comes from XAUTHORITY=" + authority;
  }
  return why;
}

std::string CouldNotOpen(const std::string& variable, const std::string& display, const std::string& why) {
  return "the program needs a display and could not open " + variable + "=" + display + " (" + why + ")";
}

Failure DisplayFailure(const DisplayPlugin& plugin, const std::string& heldWords) {
  Failure failure{"", heldWords, true};
  const std::string display = Variable(plugin.variable);
  if (display.empty()) {
    failure.reason = "the program needs a display and none is set ";
    // scripts/run.sh starts a virtual X display where neither variable is set, and only then.
    if (std::strcmp(plugin.variable, "DISPLAY") == 0 && Variable("WAYLAND_DISPLAY").empty())
      failure.reason += "(no DISPLAY or WAYLAND_DISPLAY); scripts/run.sh would start it on a virtual display";
    else
      failure.reason += std::string("(no ") + plugin.variable + " for the platform plug-in \"" + plugin.name + "\")";
    return failure;
  }
  failure.reason = CouldNotOpen(plugin.variable, display, WhyNotOpened(plugin, plugin.probe(display)));
  return failure;
}

// How Qt says that it found a plug-in and could not make it work.
constexpr char kFoundButNotLoaded[] = "even though it was found";

bool Says(const std::vector<QtMessage>& held, const char* words) {
  for (const QtMessage& message : held)
    if (message.text.find(words) != std::string::npos) return true;
  return false;
}

// The plug-in that Qt's loader names ("Could not find the Qt platform plugin "x" in ..."), or "".
std::string PluginNamed(const std::vector<QtMessage>& held) {
  constexpr char kNaming[] = "platform plugin \"";
  for (const QtMessage& message : held) {
    if (message.category != kLoaderCategory) continue;
    const std::size_t at = message.text.find(kNaming);
    if (at == std::string::npos) continue;
    const std::size_t from = at + sizeof kNaming - 1, to = message.text.find('"', from);
    if (to != std::string::npos) return message.text.substr(from, to - from);
  }
  return "";
}

// Qt's fatal message without its advice to reinstall, which never helps here.
std::string FatalWords(std::string fatal) {
  constexpr char kReinstall[] = "Reinstalling the application may fix this problem.";
  const std::size_t at = fatal.find(kReinstall);
  if (at != std::string::npos) fatal.erase(at, sizeof kReinstall - 1);
  return fatal;
}

// Whether Qt gives the message when a platform cannot be opened: its loader's, or a display
// plug-in's own failure to connect. Only these are held; the rest go out at once.
bool OfAFailedPlatform(const std::string& category, const std::string& text) {
  if (category == kLoaderCategory) return true;
  for (const DisplayPlugin& plugin : kDisplayPlugins)
    if (InCategory(category, plugin.category) && text.rfind(plugin.failure, 0) == 0) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The watch over the start

// Qt's library loader, whose debug messages say which library a plug-in could not load and why.
constexpr char kLibraryCategory[] = "qt.core.library";

// From Watch until Opened, or until the start has failed. Qt's event reader thread may speak
// meanwhile.
std::mutex g_lock;
bool g_watching = false;
Start g_start;
QtMessageHandler g_previous = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
// The loader's debug messages are on for the start alone (never shown), unless someone had them
// on to see them.
std::atomic<bool> g_quietLoader{false};
// The held messages as Qt would have printed them, for whatever lets them out (a signal handler
// among them).
char g_heldText[16384];
std::atomic<std::size_t> g_heldLength{0};
// How many warnings (criticals) until the one that QT_FATAL_WARNINGS (QT_FATAL_CRITICALS) makes
// fatal, counted as Qt counts them, behind the handler; 0 where none is.
std::atomic<int> g_warningsToFatal{0};
std::atomic<int> g_criticalsToFatal{0};

// Where the start opens a local X display, the line of a crash while that display has gone: Qt's
// X11 plug-in reads replies that never came where the server ends as it connects.
LocalDisplay g_display;
char g_goneLine[1024];
std::size_t g_goneLength = 0;
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS};
struct sigaction g_beforeCrash[std::size(kCrashSignals)];

// All of it, or as much as the terminal takes now. Safe in a signal handler.
void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Safe in a signal handler.
void LetHeldOut() { WriteAll(g_heldText, g_heldLength.exchange(0)); }

bool Served(const LocalDisplay& display) {
  return ConnectError(reinterpret_cast<const sockaddr*>(&display.abstract), display.abstractLength) == 0 ||
         ConnectError(reinterpret_cast<const sockaddr*>(&display.file), display.fileLength) == 0;
}

// An abort or a crash during the start goes on as it would have once what the start held is out;
// a crash while the start's local X display has gone is that display's failure.
void OnCrash(int signal) {
  LetHeldOut();
  if (signal != SIGABRT && g_goneLength > 0 && !Served(g_display)) {
    WriteAll(g_goneLine, g_goneLength);
    ::syscall(SYS_exit_group, EXIT_FAILURE);
  }
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    if (kCrashSignals[i] == signal) ::sigaction(signal, &g_beforeCrash[i], nullptr);
}

void PrepareGoneLine() {
  const std::string platform = Variable("QT_QPA_PLATFORM"), display = Variable("DISPLAY");
  if ((!platform.empty() && platform.rfind("xcb", 0) != 0) || display.empty()) return;
  g_display = LocalX(display);
  if (!g_display.local) return;
  const std::string line = "velmora: " +
                           velmDisplayLoss::EndLine(CouldNotOpen("DISPLAY", display, "nothing serves it")) +
                           " [Qt's X11 plug-in crashed as it opened the display]\n";
  g_goneLength = std::min(line.size(), sizeof g_goneLine);
  std::memcpy(g_goneLine, line.data(), g_goneLength);
}

int FatalCount(const char* variable) {
  const QByteArray value = qgetenv(variable);
  if (value.isEmpty()) return 0;
  bool number = false;
  const int count = value.toInt(&number, 0);
  return number ? count : 1;
}

// Whether Qt aborts right behind the handler with this message.
bool QtEndsOn(QtMsgType type) {
  if (type == QtFatalMsg) return true;
  std::atomic<int>* count = type == QtWarningMsg    ? &g_warningsToFatal
                            : type == QtCriticalMsg ? &g_criticalsToFatal
                                                    : nullptr;
  return count && count->load() != 0 && count->fetch_sub(1) == 1;
}

// Under g_lock.
void Hold(QtMsgType type, const QMessageLogContext& context, const std::string& category, const QString& text) {
  g_start.held.push_back({category, text.toStdString()});
  const QByteArray line = qFormatLogMessage(type, context, text).toLocal8Bit() + '\n';
  const std::size_t length = g_heldLength.load();
  const std::size_t size = std::min(static_cast<std::size_t>(line.size()), sizeof g_heldText - length);
  std::memcpy(g_heldText + length, line.constData(), size);
  g_heldLength = length + size;
}

// Whether the start took the message: held for the line, or one of the loader's quiet reports.
// Qt's fatal message, or a warning it will abort on, that names the display or the plug-in ends
// the start here.
bool TakenAtStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  std::unique_lock lock(g_lock);
  if (!g_watching) return false;
  const std::string category = context.category ? context.category : "";
  if (type == QtDebugMsg && g_quietLoader.load() && category == kLibraryCategory) {
    const std::string words = text.toStdString();
    const std::size_t at = words.find("Cannot load library");
    if (at != std::string::npos) g_start.loadFailures.push_back(words.substr(at));
    return true;
  }
  const bool held = type != QtDebugMsg && OfAFailedPlatform(category, text.toStdString());
  if (held) Hold(type, context, category, text);
  if (QtEndsOn(type)) {
    g_start.fatal = held ? "" : text.toStdString();
    g_start.loaderHeard = g_quietLoader.load();
    const Failure failure = Describe(g_start);
    if (type == QtFatalMsg || failure.named) {
      g_watching = false;
      lock.unlock();
      velmDisplayLoss::EndNow(failure.reason, failure.detail);
    }
    // A warning made fatal that names no failure of the start stays Qt's abort.
    LetHeldOut();
  }
  return held;
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!TakenAtStart(type, context, text) && g_previous) g_previous(type, context, text);
}

// For the start only, the library loader's debug messages are on (unless someone turned them
// on to see): why a plug-in that was found could not be loaded.
void StartFilter(QLoggingCategory* category) {
  if (g_previousFilter) g_previousFilter(category);
  if (std::strcmp(category->categoryName(), kLibraryCategory) == 0 && !category->isDebugEnabled()) {
    category->setEnabled(QtDebugMsg, true);
    g_quietLoader = true;
  }
}

}  // namespace

void Watch() {
  g_warningsToFatal = FatalCount("QT_FATAL_WARNINGS");
  g_criticalsToFatal = FatalCount("QT_FATAL_CRITICALS");
  PrepareGoneLine();
  {
    std::lock_guard lock(g_lock);
    g_watching = true;
  }
  struct sigaction onCrash {};
  onCrash.sa_handler = OnCrash;
  sigemptyset(&onCrash.sa_mask);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &onCrash, &g_beforeCrash[i]);
  // An exit() inside the start still lets out what it held.
  std::atexit(LetHeldOut);
  g_previousFilter = QLoggingCategory::installFilter(StartFilter);
  g_previous = qInstallMessageHandler(OnQtMessage);
}

void Opened() {
  // The loader's debug messages off again first, so that none gets out.
  QLoggingCategory::installFilter(g_previousFilter);
  g_quietLoader = false;
  qInstallMessageHandler(g_previous);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) ::sigaction(kCrashSignals[i], &g_beforeCrash[i], nullptr);
  std::lock_guard lock(g_lock);
  g_watching = false;
  g_start = {};
  LetHeldOut();
}

void EndInterrupted() {
  LetHeldOut();
  ::_exit(EXIT_SUCCESS);
}

Failure Describe(const Start& start) {
  std::string heldWords;
  for (const QtMessage& message : start.held) Append(heldWords, message.text);
  const std::string named = PluginNamed(start.held);
  // Qt found the plug-in it names, and its loader could load it: the plug-in itself gave up, as
  // a display plug-in does where its server ended while it connected.
  const bool loadedNamed = start.loaderHeard && start.loadFailures.empty() &&
                           (Says(start.held, kFoundButNotLoaded) || start.fatal.find(kFoundButNotLoaded) != std::string::npos);
  for (const DisplayPlugin& plugin : kDisplayPlugins) {
    bool couldNotConnect = false;
    for (const QtMessage& message : start.held)
      couldNotConnect = couldNotConnect || (InCategory(message.category, plugin.category) &&
                                            message.text.rfind(plugin.failure, 0) == 0);
    if (couldNotConnect || (loadedNamed && named == plugin.name)) return DisplayFailure(plugin, heldWords);
  }
  Failure failure{"Qt could not start the application", heldWords, !named.empty()};
  for (const std::string& library : start.loadFailures) Append(failure.detail, library);
  Append(failure.detail, FatalWords(start.fatal));
  if (failure.named) failure.reason = "the platform plug-in \"" + named + "\" could not be loaded";
  return failure;
}

}  // namespace velmStartFailure
