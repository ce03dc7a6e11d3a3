// The built program running for real on a virtual X display: an Xvfb server of its own, and the
// program started from a scratch copy of the program folder (so its settings
// and log files stay out of the build), with the X tools the callers drive it with.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  HaveTools({"Xvfb", "import", "xdotool"}, missing);
  return missing;
}

// A child in a process group of its own, ended with its whole group.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  // keepFd: a descriptor the child keeps open across exec (the rest close as they were opened).
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::string& directory, const std::string& output, int keepFd = -1) {
    m_pid = fork();
    if (m_pid < 0) return false;
    if (m_pid == 0) {
      setpgid(0, 0);
      if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
      if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
      for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
      if (!output.empty()) {
        if (std::FILE* log = std::fopen(output.c_str(), "w")) {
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
      return false;
    }
    return true;
  }
  // A polite signal to the child first, then the whole group is killed after grace.
  void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000)) {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (Running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (m_pid > 0) {
      kill(-m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
  }

 private:
  pid_t m_pid = -1;
};

// CPU time (user + system) of a process in seconds, from /proc.
inline double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::vector<std::string> fields;
  std::string field;
  for (std::size_t i = close + 2; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += text[i];
    }
  }
  // fields[0] is the state (field 3); utime and stime are fields 14 and 15.
  if (fields.size() < 13) return -1.0;
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class Session {
 public:
  // Starts the display and the program; Ready() tells whether both came up.
  explicit Session(const std::string& programDir, const std::string& screen = "1280x1024x24") {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/velmora_xvfb_XXXXXX";
    if (!mkdtemp(pattern)) return;
    m_root = pattern;
    const fs::path built = programDir;
    // The media folders are the program's to change (a DXF model becomes a Qmx file when the
    // media load): each run gets copies, so runs side by side never touch each other's files.
    const std::vector<std::string> media = {"Movie", "3DModel", "SWF", "TEXT", "Picture", "Texture"};
    for (const auto& entry : fs::directory_iterator(built)) {
      const fs::path name = entry.path().filename();
      // The program's folder is where its file is: the file is copied, the rest linked.
      std::error_code error;
      if (name == "Velmora")
        fs::copy_file(entry.path(), m_root / name, error);
      else if (std::find(media.begin(), media.end(), name.string()) != media.end())
        fs::copy(entry.path(), m_root / name, fs::copy_options::recursive, error);
      else if (name != "velmora.ini" && name != "velmora.log")
        fs::create_symlink(entry.path(), m_root / name, error);
    }
    // Xvfb picks a free display number itself (its lock files make that safe beside other servers)
    // and writes it to the pipe once it takes connections. Being our own child, it is waited for
    // when it stops, so its number is not handed out again before its socket is gone. -ac: the
    // program and the X tools connect without an authority file.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    m_xvfb.Start({"Xvfb", "-displayfd", std::to_string(ready[1]), "-ac", "-nolisten", "tcp", "-screen", "0", screen},
                 {}, "", (m_root / "xvfb.log").string(), ready[1]);
    close(ready[1]);
    m_display = ReadDisplay(ready[0], velmTestTime(std::chrono::seconds(10)));
    close(ready[0]);
    if (m_display.empty()) return;
    m_displayEntry = "DISPLAY=" + m_display;
    m_program.Start({(m_root / "Velmora").string()},
                    {m_displayEntry, "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy", "QT_QPA_PLATFORM=xcb",
                     "VELMORA_MENU_LOG=" + MenuLog()},
                    m_root.string(), (m_root / "program.log").string());
  }
  ~Session() {
    m_program.Stop();
    m_xvfb.Stop();
    // A change of the engine from outside its door (the program says so on stderr) fails the
    // session's test whatever else it looked at.
    if (!m_root.empty()) {
      const std::string log = ProgramLog();
      EXPECT_EQ(std::string::npos, log.find("outside its door")) << log;
    }
    // VELMORA_KEEP_SESSION keeps the folder with its screenshots and logs, to see what went wrong.
    if (std::getenv("VELMORA_KEEP_SESSION")) {
      std::fprintf(stderr, "session kept in %s\n", m_root.c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Ready() { return !m_display.empty() && m_program.Running(); }
  pid_t ProgramPid() const { return m_program.Pid(); }
  bool ProgramRunning() { return m_program.Running(); }
  std::filesystem::path Root() const { return m_root; }
  std::string MenuLog() const { return (m_root / "menus.txt").string(); }
  std::string ProgramLog() const {
    std::ifstream in(m_root / "program.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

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
  // The screen position of the mapped window of that exact name; false when there is none.
  bool WindowOrigin(const std::string& name, int& x, int& y) const {
    const std::string text =
        Output("xdotool search --onlyvisible --name '^" + name + "$' getwindowgeometry --shell 2>/dev/null");
    const std::size_t atX = text.find("\nX="), atY = text.find("\nY=");
    if (atX == std::string::npos || atY == std::string::npos) return false;
    x = std::atoi(text.c_str() + atX + 3);
    y = std::atoi(text.c_str() + atY + 3);
    return true;
  }
  // Whether a window of that exact name is mapped.
  bool HasWindow(const std::string& name) const {
    return Run("xdotool search --onlyvisible --name '^" + name + "$' >/dev/null 2>&1") == 0;
  }
  // Waits until a window of that exact name is mapped (the deadline scaled by the tests' time
  // factor).
  bool WaitForWindow(const std::string& name, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + velmTestTime(timeout);
    while (std::chrono::steady_clock::now() < until) {
      if (!m_program.Running()) return false;
      if (HasWindow(name)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // Waits until no window of that exact name is mapped.
  bool WaitForNoWindow(const std::string& name, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + velmTestTime(timeout);
    while (std::chrono::steady_clock::now() < until) {
      if (!HasWindow(name)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // Waits until the program has ended.
  bool WaitForExit(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + velmTestTime(timeout);
    while (std::chrono::steady_clock::now() < until) {
      if (!m_program.Running()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  // Waits until the program's windows are mapped (their first paints: xvfb_shots.h). The
  // program alone maps them within seconds; three at once under a sanitizer take far longer.
  bool WaitForProgramWindows() {
    using namespace std::chrono_literals;
    return WaitForWindow("sceneselect", 30s) && WaitForWindow("takeplayer", 5s) && WaitForWindow("Vym", 5s);
  }
  // A screenshot of the whole screen; its path, empty on failure.
  std::string Screenshot(const std::string& name) const {
    const std::string path = (m_root / (name + ".png")).string();
    return Run("import -window root '" + path + "' >/dev/null 2>&1") == 0 ? path : std::string();
  }
  // Screenshots until one satisfies shows(path) or the (scaled) deadline passes; the last one's
  // path, empty when none could be taken.
  template <typename Shows>
  std::string ScreenshotWhen(const std::string& name, Shows shows, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + velmTestTime(timeout);
    for (;;) {
      const std::string path = Screenshot(name);
      if ((!path.empty() && shows(path)) || std::chrono::steady_clock::now() >= until) return path;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  // ":N" from the number Xvfb writes when ready; empty when it did not come up in time.
  static std::string ReadDisplay(int fd, std::chrono::milliseconds timeout) {
    std::string number;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      pollfd in{fd, POLLIN, 0};
      if (poll(&in, 1, 100) <= 0) continue;
      char c = 0;
      if (read(fd, &c, 1) != 1) break;  // the server ended without a number
      if (c == '\n') return number.empty() ? std::string() : ":" + number;
      number += c;
    }
    return std::string();
  }

  std::filesystem::path m_root;
  std::string m_display;
  std::string m_displayEntry;
  Child m_xvfb;
  Child m_program;
};

}  // namespace xvfbprogram
