#include "velmStartFailure.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace velmStartFailure {

namespace {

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

Probe ConnectLocal(const sockaddr_un& address, socklen_t length) {
  return Connect(reinterpret_cast<const sockaddr*>(&address), length);
}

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

// Why a display that was named could not be opened, as far as its address tells.
std::string WhyNotOpened(const DisplayPlugin& plugin, const Probe& probe, const std::string& refusal) {
  switch (probe.reach) {
    case Reach::kNothingThere:
      return "nothing serves it";
    case Reach::kNoAnswer:
      return "it could not be reached: " + probe.why;
    case Reach::kAccepted:
      break;
  }
  // A server that refuses a client tells it why (libxcb writes that to the terminal); one that
  // says nothing closed the connection for another reason, or was ending.
  if (refusal.empty()) return "its server took the connection but did not complete it";
  std::string why = "its server refused the connection: " + refusal;
  if (plugin.cookies) {
    const std::string authority = Variable("XAUTHORITY");
    why += authority.empty() ? "; the program's cookie comes from ~/.Xauthority, as no XAUTHORITY is set"
                             : "; the program's cookie comes from XAUTHORITY=" + authority;
  }
  return why;
}

Failure DisplayFailure(const DisplayPlugin& plugin, const std::string& heldWords, const std::string& caught) {
  Failure failure;
  failure.detail = heldWords;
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
  const Probe probe = plugin.probe(display);
  const std::string refusal = Simplified(caught);
  failure.tellsCaught = probe.reach == Reach::kAccepted && !refusal.empty();
  failure.reason = CouldNotOpen(plugin.variable, display, WhyNotOpened(plugin, probe, refusal));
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
    if (message.category != "qt.qpa.plugin") continue;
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

// "QT_FATAL_WARNINGS=1" and the like, for a start that a warning made fatal ended; "" when
// neither is set.
std::string FatalSettings() {
  std::string settings;
  for (const char* name : {"QT_FATAL_WARNINGS", "QT_FATAL_CRITICALS"}) {
    const std::string value = Variable(name);
    if (!value.empty()) settings += (settings.empty() ? "" : " or ") + std::string(name) + "=" + value;
  }
  return settings;
}

}  // namespace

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

bool Served(const LocalDisplay& display) {
  return !display.local || ConnectError(reinterpret_cast<const sockaddr*>(&display.abstract), display.abstractLength) == 0 ||
         ConnectError(reinterpret_cast<const sockaddr*>(&display.file), display.fileLength) == 0;
}

std::string CouldNotOpen(const std::string& variable, const std::string& display, const std::string& why) {
  return "the program needs a display and could not open " + variable + "=" + display + " (" + why + ")";
}

std::string LoadFailure(const std::string& text) {
  const std::size_t at = text.find("Cannot load library");
  return at == std::string::npos ? std::string() : text.substr(at);
}

Failure Describe(const Start& start) {
  std::string heldWords;
  for (const QtMessage& message : start.held) Append(heldWords, message.text);
  const std::string named = PluginNamed(start.held);
  // Qt found the plug-in it names, and its loader could load it: the plug-in itself gave up.
  const bool loadedNamed = start.loaderHeard && start.loadFailures.empty() &&
                           (Says(start.held, kFoundButNotLoaded) || start.fatal.find(kFoundButNotLoaded) != std::string::npos);
  for (const DisplayPlugin& plugin : kDisplayPlugins) {
    bool spoke = false, couldNotConnect = false;
    for (const QtMessage& message : start.held) {
      if (message.category.rfind(plugin.category, 0) != 0) continue;
      spoke = true;
      couldNotConnect = couldNotConnect || message.text.rfind(plugin.failure, 0) == 0;
    }
    // A plug-in that loaded and that Qt gave up could not open its display, whether it said so or
    // not (a server that ended while it set its connection up); an abort blames the display only
    // where the plug-in said so.
    const bool loaded = spoke || (loadedNamed && named == plugin.name);
    if (couldNotConnect || (loaded && !start.fatal.empty())) return DisplayFailure(plugin, heldWords, start.caught);
  }
  Failure failure;
  failure.detail = heldWords;
  for (const std::string& library : start.loadFailures) Append(failure.detail, library);
  Append(failure.detail, FatalWords(start.fatal));
  const std::string settings = FatalSettings();
  if (!named.empty())
    failure.reason = "the platform plug-in \"" + named + "\" could not be loaded";
  else if (!start.fatal.empty())
    failure.reason = "Qt could not start the application";
  else
    failure.reason = "the start was aborted" + (settings.empty() ? "" : " at a warning made fatal by " + settings);
  return failure;
}

}  // namespace velmStartFailure
