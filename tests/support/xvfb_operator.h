// The operator at the keyboard and mouse of the built program running on a virtual display:
// clicks and keys at the windows' places, the file menu, file dialogs answered with a path.
#pragma once

#include <signal.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_time.h"
#include "xvfb_program.h"
#include "xvfb_shots.h"

namespace xvfbprogram {

constexpr int kToolX = 640;  // the tool window's left edge on the screen

// The file dialogs' own titles (a pattern of window names), in the kit's Japanese where its
// translations are installed.
inline const std::string kSaveTitle = "(名前を付けて保存|Save As)";
inline const std::string kOpenTitle = "(開く|Open)";

// The operator at the keyboard and mouse of one running program.
class Operator {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Operator(xvfbprogram::Session& session) : m_session(session) {}

  void Click(int x, int y) { Do("mousemove " + Pos(x, y) + " click 1"); }
  void DoubleClick(int x, int y) { Do("mousemove " + Pos(x, y) + " click --repeat 2 --delay 60 1"); }
  void Taps(int x, int y, int count, int intervalMs) {
    Do("mousemove " + Pos(x, y) + " click --repeat " + std::to_string(count) + " --delay " +
       std::to_string(intervalMs) + " 1");
  }
  // Keys go to the program's window under the pointer; the output window takes every
  // accelerator of the program, so the pointer rests on it (it is only clicked to rotate).
  void Key(const std::string& keys) {
    Do("mousemove 600 20");
    Do("key --delay 80 " + keys);
  }
  // Keys to whatever window has the focus (an open menu or dialog).
  void Type(const std::string& keys) { Do("key --delay 60 " + keys); }
  void Text(const std::string& text) { Do("type --delay 20 '" + text + "'"); }
  // Opens the tool window's first menu ("ﾌｧｲﾙ") with the mouse; its disabled items are passed
  // over by the arrow keys.
  void OpenFileMenu() { ClickForMenu(kToolX + 15, m_menuHeight / 2); }
  // Clicks what opens a menu below the point, and waits until the menu is shown.
  void ClickForMenu(int x, int y) {
    EXPECT_TRUE(xvfbprogram::OpenMenuAt(m_session, x, y, [&] { Click(x, y); })) << "no menu at " << x << ", " << y;
  }
  // Waits until the window whose name matches the pattern has the keyboard.
  bool WaitForKeyboard(const std::string& title) {
    return m_session.WaitUntil("keyboard focus on window \"" + title + "\"", [&] {
      return m_session.Run("xdotool getwindowfocus getwindowname 2>/dev/null | grep -qxE '" + title + "'") == 0;
    });
  }
  // Clicks No on the open question of the close ("velmora"), without waiting for what it does.
  // A click answers as it comes up; Alt+N would leave the question up a tenth of a second longer
  // (the button takes its key as a click played out after it).
  bool AnswerNo() {
    int x = 0, y = 0;
    return QuestionNo(x, y) && m_session.Run("xdotool mousemove " + Pos(x, y) + " click 1") == 0;
  }
  // A hurried operator behind a close: the open question answered No, then, without waiting, the
  // slot at (x, y) and the store button clicked and scene keys pressed, again and again until the
  // program has ended. The answer and the first round reach the program together: they are sent
  // while it is held still, as a machine too busy to run it would hold it, so it reads the round
  // right behind the answer, once the question has gone and before the close goes on, however
  // long the close takes and whenever the later rounds come. Returns once the program has been
  // let go, the later rounds still going on.
  bool AnswerNoAndGoOnClicking(int x, int y) {
    int noX = 0, noY = 0;
    if (!QuestionNo(noX, noY)) return false;
    const std::string round = "mousemove " + Pos(x, y) + " click 1 mousemove 86 727 click 1 mousemove 600 20 key F1 F2";
    if (!m_session.HoldProgram()) {
      m_session.LetProgramGo();
      return false;
    }
    // By the time a second tool's look at the pointer comes back, the server has sent the
    // program every event of the first.
    const bool sent = m_session.Run("xdotool mousemove " + Pos(noX, noY) + " click 1 " + round) == 0 &&
                      m_session.Run("xdotool getmouselocation >/dev/null") == 0;
    m_session.LetProgramGo();
    return sent && m_session.Run("sh -c 'while kill -0 " + std::to_string(m_session.ProgramPid()) +
                                 " 2>/dev/null; do xdotool " + round + "; done' >/dev/null 2>&1 &") == 0;
  }
  // A file chooser, when it opens, gets the path typed into its name field.
  bool AnswerFileDialog(const std::string& title, const std::filesystem::path& path) {
    if (!WaitForDialog(title)) return false;
    Text(path.string());
    Type("Return");
    return WaitForNoWindow(title);
  }
  // Clicks a point of a dialog, in its own coordinates.
  bool ClickInWindow(const std::string& title, int x, int y) {
    int left = 0, top = 0, width = 0, height = 0;
    if (!m_session.WindowGeometry(title, left, top, width, height)) return false;
    Click(left + x, top + y);
    return true;
  }

  QImage Shot(const std::string& name) { return xvfbprogram::Shot(m_session, name); }
  // Takes shots until one satisfies the condition (or the hang guard runs out); the last shot.
  QImage ShotWhen(const std::string& name, const std::function<bool(const QImage&)>& condition,
                  std::chrono::milliseconds guard = kHangGuard) {
    return xvfbprogram::ShotWhen(m_session, name, condition, guard);
  }
  // A dialog up and ready for keys.
  bool WaitForDialog(const std::string& name) { return m_session.WaitForWindow(name) && WaitForKeyboard(name); }
  bool WaitForNoWindow(const std::string& name) { return m_session.WaitForNoWindow(name); }
  bool WaitForExit() { return m_session.WaitForExit(); }

  // The mapped windows that are not the program's own four (a menu, a dialog, a message); the
  // screen's root window has no name.
  std::vector<std::string> OtherWindows() const {
    std::vector<std::string> others;
    std::istringstream names(
        m_session.Output("xdotool search --onlyvisible --name '' getwindowname %@ 2>/dev/null"));
    for (std::string name; std::getline(names, name);)
      if (!name.empty() && name != "Vym" && name != "Vym-VIEW" && name != "sceneselect" && name != "takeplayer")
        others.push_back(name);
    return others;
  }
  // Moves the window whose name matches the pattern to a point of the screen.
  bool MoveWindow(const std::string& title, int x, int y) {
    return m_session.Run("xdotool search --onlyvisible --name '^" + title + "$' windowmove " + Pos(x, y) +
                         " >/dev/null 2>&1") == 0;
  }

  // Escape, a second apart, until the window whose name matches the pattern is gone (a list
  // that a field of it shows takes the first).
  bool Dismiss(const std::string& title) {
    Pace pace;
    return m_session.WaitUntil("closing of window \"" + title + "\" by Escape", [&] {
      if (!m_session.HasWindow(title)) return true;
      if (pace.Due()) Type("Escape");
      return false;
    });
  }

  // Ends the program however the test went, its waits bounded even after a step's guard ran out
  // (Session::WaitForEnding). What a failed step left open (a menu, a file dialog) is closed
  // with Escape first; then close() asks for the end (the close command, a polite kill) and
  // every question of the close ("velmora") is answered No. A window the close did not ask for
  // (a save dialog that took an answer) is closed too, and a polite kill asks again. Repeated
  // keys come a second apart (Pace). Whether the program ended.
  bool EndProgram(const std::function<void()>& close) {
    Pace pace;
    m_session.WaitForEnding("no window but the program's own before its close", [&] {
      if (!m_session.ProgramRunning() || OtherWindows().empty()) return true;
      if (pace.Due()) Type("Escape");
      return false;
    });
    if (m_session.ProgramRunning()) close();
    bool closedOther = false;
    return m_session.WaitForEnding("end of the program", [&] {
      if (!m_session.ProgramRunning()) return true;
      const std::vector<std::string> others = OtherWindows();
      if (others.empty()) {
        if (closedOther && pace.Due()) {
          kill(m_session.ProgramPid(), SIGTERM);
          closedOther = false;
        }
      } else if (pace.Due()) {
        const bool question = std::find(others.begin(), others.end(), "velmora") != others.end();
        Type(question ? "alt+n" : "Escape");
        closedOther = closedOther || !question;
      }
      return false;
    });
  }

  // Finds the menu bar's height from the layer selector's first cell, whose selection frame
  // (green) runs along the cell's top, 7 pixels below the pane's top (right of its "S" box).
  bool FindMenuHeight(const QImage& shot) {
    for (int y = 5; y < 80; ++y) {
      const QRgb p = shot.pixel(kToolX + 7 + 20, y);
      if (qRed(p) < 40 && qGreen(p) > 180 && qBlue(p) < 40) {
        m_menuHeight = y - 7;
        return true;
      }
    }
    return false;
  }
  // A point of the tool window, in the coordinates of its client area below the menu bar.
  int ToolY(int y) const { return m_menuHeight + y; }

  // Places of the tool window's panes on the screen.
  QRect Preview() const { return QRect(kToolX + 158, ToolY(350 + 20), 80, 60); }
  // The layer selector and the property editor: the layers' markers and the values shown.
  QRect LayerPanes() const { return QRect(kToolX, ToolY(0), 250, 350); }
  QRect MediaCell(int slot) const {
    return QRect(kToolX + 8 + 47 * (slot % 5), ToolY(442 + 24 + 47 * (slot / 5)), 45, 45);
  }

 private:
  // A key sent again while a window stays comes a second after the last: a busy program may not
  // have taken that one yet, and a burst of them would reach whatever comes next.
  class Pace {
   public:
    bool Due() {
      if (Clock::now() - m_last < std::chrono::seconds(1)) return false;
      m_last = Clock::now();
      return true;
    }

   private:
    Clock::time_point m_last{};
  };

  static std::string Pos(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
  // The middle of the No of the close's open question. Its buttons sit at its bottom right,
  // Yes, No and Cancel, whatever its text: No's middle 148 pixels left of the right edge and 23
  // above the bottom.
  bool QuestionNo(int& x, int& y) const {
    int left = 0, top = 0, width = 0, height = 0;
    if (!m_session.WindowGeometry("velmora", left, top, width, height)) return false;
    x = left + width - 148;
    y = top + height - 23;
    return true;
  }
  void Do(const std::string& command) {
    EXPECT_EQ(0, m_session.Run("xdotool " + command)) << command;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  xvfbprogram::Session& m_session;
  int m_menuHeight = 19;  // a first guess until the layer selector shows where its pane starts
};

}  // namespace xvfbprogram
