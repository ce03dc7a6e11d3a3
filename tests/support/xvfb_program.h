// The built program running for real on a virtual X display: an Xvfb server of its own, and the
// program started from a scratch copy of the program folder (so its settings
// and log files stay out of the build), with the X tools the callers drive it with.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_time.h"

namespace xvfbprogram {

// True when every tool is on the PATH; else missing names the first one that is not.
inline bool HaveTools(const std::vector<std::string>& tools, std::string& missing) {
  for (const std::string& tool : tools) {
    if (std::system(("command -v '" + tool + "' >/dev/null 2>&1").c_str()) != 0) {
      missing = tool;
      return false;
    }
  }
  return true;
}

// The first of the X tools the program tests need that is missing, or "".
inline std::string MissingXTool() {
  std::string missing;
  HaveTools({"Xvfb", "xdotool"}, missing);
  return missing;
}

// A child in a process group of its own, ended with its whole group. It also ends when the test
// does, however the test ends (a failed assertion, a crash, CTest's own timeout): the kernel
// sends it deathSignal when the thread that started it is gone, so start children from the
// test's own thread.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  // keepFd: a descriptor the child keeps open across exec (the rest close as they were opened).
  // output: the file its standard output and error go to, appended.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& directory, const std::string& output, int keepFd = -1, int deathSignal = SIGKILL) {
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, deathSignal);
      if (getppid() != parent) _exit(0);  // the test ended before the child could ask
      if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
      if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
      for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
      if (!output.empty()) {
        if (std::FILE* log = std::fopen(output.c_str(), "a")) {
          dup2(fileno(log), 1);
          dup2(fileno(log), 2);
        }
      }
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    setpgid(m_pid, m_pid);
    return true;
  }
  pid_t Pid() const { return m_pid; }
  bool Running() {
    if (m_pid <= 0) return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      m_status = status;
      return false;
    }
    return true;
  }
  // How the child ended, as waitpid tells it; -1 while it runs or when it had to be killed.
  int WaitStatus() const { return m_status; }
  // A polite signal to the child first, then the whole group is killed after grace; whether it
  // had to be killed.
  bool Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000)) {
    if (m_pid <= 0) return false;
    kill(m_pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (Running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (m_pid <= 0) return false;
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return true;
  }

 private:
  pid_t m_pid = -1;
  int m_status = -1;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A display number kept from every X server for as long as the hold lives. On Linux an X server
// listens on an abstract socket (ours on that alone: -nolisten unix), and passes over a number
// whose abstract name is bound (Xvfb -displayfd as well, which ignores lock files). So the hold
// is that name: bound and never listened on, for a number nothing serves or whose server of ours
// has ended, or the very socket a server of ours listens on, taken over before the server is
// ended, so that the number passes to the hold with no moment free for another server. A
// connection there is refused (at a taken-over socket once its server accepts none: Refuse), as
// at a number nothing serves. A socket or lock file at the number when it is let go fails the
// test.
class DisplayNumberHold {
 public:
  DisplayNumberHold() = default;
  DisplayNumberHold(const DisplayNumberHold&) = delete;
  DisplayNumberHold& operator=(const DisplayNumberHold&) = delete;
  ~DisplayNumberHold() { Release(); }

  static std::string SocketFile(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }
  static std::string LockFile(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }

  // Takes the first number from `from` that nothing serves: no server has its socket, and no
  // socket or lock file is there either.
  bool TakeUnserved(int from) {
    Release();
    for (int number = from; number < from + 1000; ++number) {
      struct stat file {};
      if (lstat(SocketFile(number).c_str(), &file) == 0 || lstat(LockFile(number).c_str(), &file) == 0) continue;
      if (Take(number)) return true;
    }
    return false;
  }
  // Whether the number is now held, its abstract name bound; false when a server (or another
  // hold) has it.
  bool Take(int number) {
    Release();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The abstract name the X server binds and libxcb connects to first, its length exact.
    const std::string name = SocketFile(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
      close(fd);
      return false;
    }
    m_fd = fd;
    m_number = number;
    return true;
  }
  // Takes over the number of a running server of ours, which it keeps until it ends: the
  // server's listening abstract socket, copied from it. False where this system lets no process
  // copy another's descriptors (pidfd_getfd: refused by the default seccomp profile of
  // containers, by Yama's ptrace_scope 2 and 3, absent before Linux 5.3), or where the server no
  // longer listens at the number.
  bool TakeOver(pid_t server, int number) {
    Release();
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, server, 0));
    if (pidfd < 0) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(server) + "/fd", error)) {
      std::error_code gone;
      if (std::filesystem::read_symlink(entry.path(), gone).string().rfind("socket:", 0) != 0) continue;
      const int fd = static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, std::atoi(entry.path().filename().c_str()), 0));
      if (fd < 0) continue;
      if (ListensAt(fd, number)) {
        close(pidfd);
        m_fd = fd;
        m_number = number;
        m_server = server;
        return true;
      }
      close(fd);
    }
    close(pidfd);
    return false;
  }
  // Holds the number of a server of ours that has ended; false when another server (or hold)
  // took it first.
  bool TakeEnded(pid_t server, int number) {
    if (!Take(number)) return false;
    m_server = server;
    m_serverGone = true;
    return true;
  }
  int Number() const { return m_number; }
  // The server whose number was taken over, or -1.
  pid_t Server() const { return m_server; }
  // From now on a connection to the number is refused, and one that came before and was never
  // accepted is closed: for a server that will accept none any more.
  void Refuse() {
    if (m_server < 0 || m_fd < 0) return;
    shutdown(m_fd, SHUT_RDWR);
    for (int client; (client = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) close(client);
  }
  // The server whose number was taken over has ended.
  void ServerGone() {
    if (m_server < 0) return;
    Refuse();
    m_serverGone = true;
  }
  // Lets the number go. A socket or lock file there now (no server can have made one while the
  // number is held and its own server has ended) is left behind and fails the test.
  void Release() {
    if (m_fd < 0) return;
    std::vector<std::string> left;
    if (m_server < 0 || m_serverGone) {
      for (const std::string& path : {SocketFile(m_number), LockFile(m_number)}) {
        struct stat file {};
        if (lstat(path.c_str(), &file) == 0) left.push_back(path);
      }
    }
    close(m_fd);
    for (const std::string& path : left) ADD_FAILURE() << "display :" << m_number << " left " << path << " behind";
    m_fd = -1;
    m_number = -1;
    m_server = -1;
    m_serverGone = false;
  }

 private:
  // Whether the descriptor is a socket listening at the number's abstract name.
  static bool ListensAt(int fd, int number) {
    sockaddr_un address{};
    socklen_t length = sizeof address;
    int listening = 0;
    socklen_t size = sizeof listening;
    const std::string name = SocketFile(number);
    return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
           getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening &&
           address.sun_family == AF_UNIX && length == offsetof(sockaddr_un, sun_path) + 1 + name.size() &&
           address.sun_path[0] == '\0' && std::memcmp(address.sun_path + 1, name.data(), name.size()) == 0;
  }

  int m_fd = -1;
  int m_number = -1;
  pid_t m_server = -1;
  bool m_serverGone = false;
};

// The fields of a process's or thread's stat file in /proc from its state (field 3) on; empty
// when it is gone.
inline std::vector<std::string> StatFields(const std::filesystem::path& stat) {
  std::ifstream in(stat);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> fields;
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return fields;
  std::string field;
  for (std::size_t i = close + 2; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += text[i];
    }
  }
  return fields;
}

// A variable of the environment the process was last executed with; "<unset>" when it has none.
inline std::string ExecutedWith(pid_t pid, const std::string& name) {
  const std::string all = ReadText("/proc/" + std::to_string(pid) + "/environ");
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\0', at);
    const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "<unset>";
}

// CPU time (user + system) of a process in seconds, from /proc.
inline double CpuSeconds(pid_t pid) {
  const std::vector<std::string> fields = StatFields("/proc/" + std::to_string(pid) + "/stat");
  // fields[0] is the state (field 3); utime and stime are fields 14 and 15.
  if (fields.size() < 13) return -1.0;
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Whether every thread of a process has stopped (or ended): none of it runs any more.
inline bool ThreadsStopped(pid_t pid) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const std::vector<std::string> fields = StatFields(task.path() / "stat");
    if (!fields.empty() && fields[0] != "T" && fields[0] != "Z" && fields[0] != "X") return false;
  }
  return !error;
}

// A program folder of its own at folder, from the built one. The media folders are the program's
// to change (a DXF model becomes a Qmx file when the media load): each gets copies, so runs side
// by side never touch each other's files. The program's folder is where its file is: the file is
// copied, the rest linked; no settings or log come along.
inline void CopyProgramFolder(const std::filesystem::path& built, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const std::vector<std::string> media = {"Movie", "3DModel", "SWF", "TEXT", "Picture", "Texture"};
  std::error_code error;
  fs::create_directories(folder, error);
  for (const auto& entry : fs::directory_iterator(built)) {
    const fs::path name = entry.path().filename();
    if (name == "Velmora")
      fs::copy_file(entry.path(), folder / name, error);
    else if (std::find(media.begin(), media.end(), name.string()) != media.end())
      fs::copy(entry.path(), folder / name, fs::copy_options::recursive, error);
    else if (name != "velmora.ini" && name != "velmora.log")
      fs::create_symlink(entry.path(), folder / name, error);
  }
}

// The program on a display of its own. Every wait is for a state, with a hang guard (test_time.h)
// that a test going well never reaches; reaching one fails the test with the state that never
// came and the program's and the display's logs.
class Session {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts the display and the program; Ready() tells whether both came up, Logs() why not.
  // prepare changes the session's program folder before the program starts; environment adds to
  // the program's environment.
  explicit Session(const std::string& programDir, const std::string& screen = "1280x1024x24",
                   const std::function<void(const std::filesystem::path&)>& prepare = {},
                   const std::vector<std::string>& environment = {}) {
    char pattern[] = "/tmp/velmora_xvfb_XXXXXX";
    if (!mkdtemp(pattern)) {
      m_failure = "no session folder in /tmp";
      return;
    }
    m_root = pattern;
    CopyProgramFolder(programDir, m_root);
    if (prepare) prepare(m_root);
    if (!StartDisplay(screen)) return;
    m_displayEntry = "DISPLAY=" + m_display;
    std::vector<std::string> entries = {m_displayEntry, "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy",
                                        "QT_QPA_PLATFORM=xcb", "VELMORA_MENU_LOG=" + MenuLog()};
    entries.insert(entries.end(), environment.begin(), environment.end());
    if (!m_program.Start({(m_root / "Velmora").string()}, entries, m_root.string(),
                         (m_root / "program.log").string()))
      m_failure = "the program could not be started";
  }
  ~Session() {
    m_program.Stop();
    StopDisplay();
    m_numberHold.Release();
    // A change of the engine from outside its door (the program says so on stderr) fails the
    // session's test whatever else it looked at.
    if (!m_root.empty()) {
      const std::string log = ProgramLog();
      EXPECT_EQ(std::string::npos, log.find("outside its door")) << log;
    }
    if (KeepsFolder()) {
      std::fprintf(stderr, "session kept in %s\n", m_root.c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Ready() {
    if (m_display.empty()) return false;
    if (m_program.Running()) return true;
    if (m_failure.empty()) m_failure = "the program ended at its start";
    return false;
  }
  pid_t ProgramPid() const { return m_program.Pid(); }
  bool ProgramRunning() { return m_program.Running(); }
  // How the program ended (waitpid's status), once it has.
  int ProgramWaitStatus() const { return m_program.WaitStatus(); }
  std::filesystem::path Root() const { return m_root; }
  const std::string& Display() const { return m_display; }
  // VELMORA_KEEP_SESSION keeps the folder with its screenshots and logs, to see what went wrong.
  static bool KeepsFolder() { return std::getenv("VELMORA_KEEP_SESSION") != nullptr; }
  std::string MenuLog() const { return (m_root / "menus.txt").string(); }
  std::string ProgramLog() const { return ReadText(m_root / "program.log"); }
  std::string DisplayLog() const { return ReadText(m_root / "xvfb.log"); }
  // What went wrong (the state that never came, when one did not) and what the program and the
  // display wrote: what a failed session test says.
  std::string Logs() const {
    return (m_failure.empty() ? std::string() : m_failure + "\n") + "--- the program's output (program.log):\n" +
           ProgramLog() + "--- the display's output (xvfb.log):\n" + DisplayLog();
  }

  // Waits until done() holds; true as soon as it does. The program must keep running unless
  // programMayEnd. A guard that runs out (scaled by the tests' time factor), or the program
  // gone, fails the test, naming the state (what done() waits for) and adding the logs. After a
  // guard has run out the test has failed: later waits look once and do not wait again, so a
  // hung program costs one guard, not one for every wait still to come. The end of the program
  // is waited for with WaitForEnding, which waits even then.
  template <typename Done>
  bool WaitUntil(const std::string& state, Done done, std::chrono::milliseconds guard = kHangGuard,
                 bool programMayEnd = false) {
    if (m_hung) return done();
    return Wait(state, done, guard, programMayEnd);
  }
  // Waits for a state of the program's end (a question of the close, a window closed, the exit)
  // with a guard of its own, also after a step's guard ran out: a test whose step failed still
  // ends its program as a show ends, and the failure stays that step's.
  template <typename Done>
  bool WaitForEnding(const std::string& state, Done done, std::chrono::milliseconds guard = kHangGuard) {
    return Wait(state, done, guard, true);
  }
  // Whether a guard has run out, and the first state that never came.
  bool GuardRanOut() const { return m_hung; }
  const std::string& Failure() const { return m_failure; }

  // Runs a shell command on the display; its exit status.
  int Run(const std::string& command) const {
    return std::system(("DISPLAY='" + m_display + "' " + command).c_str());
  }
  // Runs a shell command on the display; what it printed.
  std::string Output(const std::string& command) const {
    std::string text;
    if (std::FILE* pipe = popen(("DISPLAY='" + m_display + "' " + command).c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
      pclose(pipe);
    }
    return text;
  }
  // The screen rectangle (position and size) of the mapped window of that exact name; false when
  // there is none.
  bool WindowGeometry(const std::string& name, int& x, int& y, int& width, int& height) const {
    const std::string text =
        Output("xdotool search --onlyvisible --name '^" + name + "$' getwindowgeometry --shell 2>/dev/null");
    int* const values[] = {&x, &y, &width, &height};
    const char* const keys[] = {"\nX=", "\nY=", "\nWIDTH=", "\nHEIGHT="};
    for (int i = 0; i < 4; ++i) {
      const std::size_t at = text.find(keys[i]);
      if (at == std::string::npos) return false;
      *values[i] = std::atoi(text.c_str() + at + std::strlen(keys[i]));
    }
    return true;
  }
  // Whether a window of that exact name is mapped.
  bool HasWindow(const std::string& name) const {
    return Run("xdotool search --onlyvisible --name '^" + name + "$' >/dev/null 2>&1") == 0;
  }
  // Waits until a window of that exact name is mapped.
  bool WaitForWindow(const std::string& name) {
    return WaitUntil("window \"" + name + "\"", [&] { return HasWindow(name); });
  }
  // Waits until no window of that exact name is mapped.
  bool WaitForNoWindow(const std::string& name) {
    return WaitUntil("closing of window \"" + name + "\"", [&] { return !HasWindow(name); }, kHangGuard, true);
  }
  // Waits until the program has ended.
  bool WaitForExit() {
    return WaitForEnding("end of the program", [&] { return !m_program.Running(); });
  }
  // Holds the program still (SIGSTOP), as a machine too busy to run it would: what the display
  // sends it meanwhile waits in its connection, and is read in one go once it is let go
  // (LetProgramGo). Whether every thread of it has stopped.
  bool HoldProgram() {
    const pid_t pid = m_program.Pid();
    if (pid <= 0 || kill(pid, SIGSTOP) != 0) return false;
    return WaitUntil("every thread of the program held", [&] { return ThreadsStopped(pid); });
  }
  void LetProgramGo() {
    if (m_program.Pid() > 0) kill(m_program.Pid(), SIGCONT);
  }
  // Takes the display's number over from its running server (DisplayNumberHold::TakeOver), so
  // that it is held from now to the end of the session with no moment free for another server,
  // however the server ends. False where this system lets no process copy another's descriptors:
  // the number is then held from right after the server's end (HoldAfterEnd), and the range the
  // sessions' numbers come from (StartDisplay) keeps the other servers away meanwhile.
  bool TakeOverNumber() {
    const pid_t pid = m_xvfb.Pid();
    if (pid <= 0 || m_display.empty()) return false;
    return m_numberHold.Server() == pid || m_numberHold.TakeOver(pid, Number());
  }
  // Takes the display away under the program, as an X server that ends or a remote display that
  // closes: SIGKILL ends the server at once, SIGTERM lets it close its clients' connections
  // first. Whether it had ended once the guard ran out; false, failing the test, when its number
  // could not be held. Its number is held to the end of the session (from before the signal where
  // TakeOverNumber can): a program that had not connected yet must find no display there, not
  // the one another test starts next.
  bool KillDisplay(int signal) {
    const pid_t pid = m_xvfb.Pid();
    if (pid <= 0) return false;
    TakeOverNumber();
    kill(pid, signal);
    // A killed server accepts nothing more: connections are refused from here on, as they would
    // be at its own socket once it is gone. One ended politely closes its own.
    if (signal == SIGKILL) m_numberHold.Refuse();
    if (!WaitForEnding("end of the display", [&] { return !m_xvfb.Running(); })) return false;
    return HoldAfterEnd(pid);
  }
  // Waits until the program's windows are mapped (their first paints: xvfb_shots.h).
  bool WaitForProgramWindows() {
    return WaitUntil("mapping of the program's windows (sceneselect, takeplayer, Vym)",
                     [&] { return HasWindow("sceneselect") && HasWindow("takeplayer") && HasWindow("Vym"); });
  }
 private:
  template <typename Done>
  bool Wait(const std::string& state, Done done, std::chrono::milliseconds guard, bool programMayEnd) {
    const auto until = Clock::now() + velmTestTime(guard);
    for (;;) {
      if (done()) return true;
      if (!programMayEnd && !m_program.Running()) {
        if (!m_ended)
          ADD_FAILURE() << "the program ended (wait status " << m_program.WaitStatus() << ") while the test waited for "
                        << state << "\n" << Logs();
        m_ended = true;
        return done();
      }
      if (Clock::now() >= until) {
        // The first state that never came stays the failure; a later one is added to it.
        const std::string failure = "hang guard: no " + state + " after " + velmGuardText(guard);
        m_failure = m_hung ? m_failure + "\nthen " + failure : failure;
        m_hung = true;
        ADD_FAILURE() << Logs();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // Each session's server gets a number of the session's own: the first free one from a random
  // point in a range that Xvfb -displayfd's search (from 0 up) and the other holds (from 900 up)
  // never reach, so that a number our server has let go is all but never taken by another before
  // its hold, where that comes only after the server's end (TakeOverNumber). The number is
  // bound (DisplayNumberHold) until the server is started; one that finds it taken meanwhile
  // ends at once and is started again on another, as long as the guard allows. -nolisten unix:
  // the abstract socket alone, which libxcb tries first, so no socket file is ever made;
  // -displayfd: no lock file, and the number is written to the pipe once it takes connections.
  // Beside many other servers that can take long: the pipe stays open until it has written or
  // ended, so it never finds its reader gone. -ac: the program and the X tools connect without
  // an authority file. -noreset: a server resets itself when its last client leaves and drops a
  // connection that comes in meanwhile, which a program starting right after an X tool's look
  // met as a display it could not connect to. -r: no key autorepeat. xdotool holds each key down
  // between its press and its release, and on a busy machine that can outlast the repeat delay:
  // a typed path came out with a letter twenty times, and four Up keys chose another menu item.
  bool StartDisplay(const std::string& screen) {
    constexpr int kFirstNumber = 10000;
    // TCP ports 6000 + N stay below 65536 whatever a server listens on.
    constexpr int kNumbers = 48000;
    std::random_device random;
    const auto until = Clock::now() + velmTestTime(kHangGuard);
    for (int attempt = 1;; ++attempt) {
      int ready[2];
      if (!m_numberHold.TakeUnserved(kFirstNumber + static_cast<int>(random() % kNumbers)) ||
          pipe2(ready, O_CLOEXEC) != 0) {
        m_failure = "no display number free to hold, or no pipe for the display";
        return false;
      }
      const std::string number = std::to_string(m_numberHold.Number());
      m_numberHold.Release();
      const bool started =
          m_xvfb.Start({"Xvfb", ":" + number, "-displayfd", std::to_string(ready[1]), "-ac", "-noreset", "-r",
                        "-nolisten", "unix", "-nolisten", "tcp", "-screen", "0", screen},
                       {}, "", (m_root / "xvfb.log").string(), ready[1], SIGTERM);
      close(ready[1]);
      if (started) m_display = ReadDisplay(ready[0], until);
      // A number it cannot be reached at (seen beside many servers starting and ending at
      // once: the program could not connect) counts as none. Stopped before its pipe closes:
      // it never writes to a pipe nobody reads.
      const bool reached = !m_display.empty() && Run("xdotool getdisplaygeometry >/dev/null 2>&1") == 0;
      if (!reached) {
        StopDisplay();
        m_numberHold.Release();
        m_display.clear();
      }
      close(ready[0]);
      if (reached) return true;
      if (!started || Clock::now() >= until) {
        m_failure = "hang guard: Xvfb gave no display in " + velmGuardText(kHangGuard) + " (" +
                    std::to_string(attempt) + " attempts)";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  // ":N" from the number Xvfb writes when ready; empty when it ended without one or the guard
  // ran out.
  static std::string ReadDisplay(int fd, Clock::time_point until) {
    std::string number;
    while (Clock::now() < until) {
      pollfd in{fd, POLLIN, 0};
      if (poll(&in, 1, 100) <= 0) continue;
      char c = 0;
      if (read(fd, &c, 1) != 1) break;  // the server ended without a number
      if (c == '\n') return number.empty() ? std::string() : ":" + number;
      number += c;
    }
    return std::string();
  }

  // Ends the display, its number held until it is let go (Release checks that nothing is left
  // there).
  void StopDisplay() {
    const pid_t pid = m_xvfb.Pid();
    if (pid <= 0) return;
    TakeOverNumber();
    m_xvfb.Stop(std::chrono::seconds(10));
    HoldAfterEnd(pid);
  }
  // Holds the number of the display whose server has ended, unless it was taken over already.
  // False, failing the test, when another server had it first; a server that never gave its
  // number has none to hold.
  bool HoldAfterEnd(pid_t server) {
    if (m_display.empty()) return false;
    if (m_numberHold.Server() == server) {
      m_numberHold.ServerGone();
      return true;
    }
    if (m_numberHold.TakeEnded(server, Number())) return true;
    ADD_FAILURE() << "display " << m_display << " was taken by another server as soon as ours had ended";
    return false;
  }
  int Number() const { return std::atoi(m_display.c_str() + 1); }

  std::filesystem::path m_root;
  std::string m_display;
  std::string m_displayEntry;
  std::string m_failure;
  bool m_hung = false;
  bool m_ended = false;
  Child m_xvfb;
  Child m_program;
  // The display's number from before its server is ended; let go once the program has ended.
  DisplayNumberHold m_numberHold;
};

// An X server that lets in only the clients showing its cookie: a display whose server refuses a
// program given no cookie (NoCookie: a file that does not exist) or another one (WrongCookie: a
// file with another cookie for the same display). Needs xauth beside Xvfb.
class GuardedDisplay {
 public:
  GuardedDisplay() = default;
  GuardedDisplay(const GuardedDisplay&) = delete;
  GuardedDisplay& operator=(const GuardedDisplay&) = delete;
  ~GuardedDisplay() {
    m_server.Stop();
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }

  // Whether the server came up and takes connections (within the guard, scaled as the tests'
  // are); Display() then names it.
  bool Start() {
    char pattern[] = "/tmp/velmora_guarded_XXXXXX";
    if (!mkdtemp(pattern)) return false;
    m_folder = pattern;
    // The server loads every cookie of its file, whatever display the entry names.
    if (!AddCookie(m_folder / "server", ":0")) return false;
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return false;
    // Its abstract socket alone (no socket file to leave behind), as a session's display.
    const bool started = m_server.Start({"Xvfb", "-displayfd", std::to_string(ready[1]), "-auth",
                                         (m_folder / "server").string(), "-noreset", "-nolisten", "unix", "-nolisten",
                                         "tcp", "-screen", "0", "640x480x24"},
                                        {}, "", (m_folder / "xvfb.log").string(), ready[1], SIGTERM);
    close(ready[1]);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + velmTestTime(kHangGuard);
    for (char c = 0; started && c != '\n' && std::chrono::steady_clock::now() < until;) {
      pollfd in{ready[0], POLLIN, 0};
      if (poll(&in, 1, 100) <= 0) continue;
      if (read(ready[0], &c, 1) != 1) break;  // the server ended without a number
      if (c != '\n') number += c;
    }
    close(ready[0]);
    if (number.empty()) return false;
    m_display = ":" + number;
    return AddCookie(m_folder / "wrong", m_display);
  }
  const std::string& Display() const { return m_display; }
  std::string NoCookie() const { return (m_folder / "none").string(); }
  std::string WrongCookie() const { return (m_folder / "wrong").string(); }

 private:
  // A new random cookie for the display, into the file.
  static bool AddCookie(const std::filesystem::path& file, const std::string& display) {
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string cookie;
    for (int i = 0; i < 16; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(random.get()));
      cookie += hex;
    }
    return std::system(("xauth -q -f '" + file.string() + "' add '" + display + "' . " + cookie).c_str()) == 0;
  }

  Child m_server;
  std::filesystem::path m_folder;
  std::string m_display;
};

}  // namespace xvfbprogram
