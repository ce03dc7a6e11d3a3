// Steps run from inside the program's own message loop, for tests that start the whole
// program in this process. Each step returns true when it is done; after the last one, or at
// the hang guard (scaled by the tests' time factor), the main frame's closing sequence ends the
// program. A guard that runs out fails the test, naming the step that never finished.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "MainFrame.h"
#include "QelRenderEngine.h"
#include "mfc/cmemfile.h"
#include "velmPictureWidget.h"
#include "velmScreenView.h"
#include "program_windows.h"
#include "test_time.h"

namespace apptest {

class LoopScript {
 public:
  using Clock = std::chrono::steady_clock;
  using Step = std::function<bool()>;

  // guard: how long the whole script may take, from the program's start to its last step.
  explicit LoopScript(std::vector<Step> steps, std::chrono::seconds guard = kLongHangGuard)
      : steps_(std::move(steps)), guard_(guard), deadline_(Clock::now() + velmTestTime(guard)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  bool Finished() const { return next_ == steps_.size(); }
  std::size_t StepsDone() const { return next_; }

 private:
  void Tick() {
    if (closing_) return;
    if (next_ < steps_.size() && steps_[next_]()) ++next_;
    if (Finished() || Clock::now() > deadline_) {
      if (!Finished())
        ADD_FAILURE() << "hang guard: step " << next_ + 1 << " of " << steps_.size() << " of the script did not finish in "
                      << velmGuardText(guard_) << "\n--- the program's log (velmora.log) so far:\n" << ProgramLog();
      closing_ = true;
      timer_.stop();
      if (TheMainFrame()) TheMainFrame()->PostClose();
    }
  }

  static std::string ProgramLog() {
    if (!velmGetApp()) return std::string();
    std::ifstream in(std::filesystem::path(velmGetApp()->GetProgramFolder().str()) / "velmora.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<Step> steps_;
  std::chrono::seconds guard_;
  Clock::time_point deadline_;
  std::size_t next_ = 0;
  bool closing_ = false;
  QTimer timer_;
};

// The frames the output has shown: the pictures that reached its window, and the turns in which
// the render thread left an output that could not change as it was.
inline int OutputPictures() {
  if (!TheScreenView() || !TheScreenView()->GetOutputWindow()) return 0;
  return TheScreenView()->GetOutputWindow()->GetPictureCount() + static_cast<int>(TheScreenView()->GetKeptFrameCount());
}

// The frames the render thread has drawn so far; read after a change made under a hold, every
// frame counted after it shows the change.
inline unsigned DrawnFrames() { return TheScreenView() ? TheScreenView()->GetDrawnFrameCount() : 0; }

// Whether the output window shows a frame drawn after the given count: pictures reach the window
// as queued calls, so on a busy machine the next few to arrive can be older than a change.
inline bool OutputShowsFrameAfter(unsigned drawn) {
  return TheScreenView() && TheScreenView()->GetOutputWindow() &&
         TheScreenView()->GetOutputWindow()->GetPictureFrame() > drawn;
}

// The engine state record of pos as bytes: equal records mean an equal output state. Read
// between frames, as the program reads what they write.
inline std::vector<BYTE> EngineRecord(int pos) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  UnderDoor([&] { TheScreenView()->GetEngine()->Serialize(pos, ar); });
  ar.Close();
  return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// A step that waits for the given time after it was first asked.
inline LoopScript::Step WaitFor(std::chrono::milliseconds span) {
  auto start = std::make_shared<LoopScript::Clock::time_point>();
  return [start, span] {
    if (*start == LoopScript::Clock::time_point{}) *start = LoopScript::Clock::now();
    return LoopScript::Clock::now() - *start >= span;
  };
}

// A step that waits until the condition holds; *held says whether it did. For results that come
// with the next frames, however long a busy machine takes to draw them. The hang guard (scaled by
// the tests' time factor) ends the wait with a failure.
inline LoopScript::Step Until(std::function<bool()> condition, bool* held,
                              std::chrono::milliseconds guard = kHangGuard) {
  auto until = std::make_shared<LoopScript::Clock::time_point>();
  return [=] {
    if (*until == LoopScript::Clock::time_point{}) *until = LoopScript::Clock::now() + velmTestTime(guard);
    *held = condition();
    if (*held) return true;
    if (LoopScript::Clock::now() <= *until) return false;
    ADD_FAILURE() << "hang guard: the condition the script waits for did not hold in " << velmGuardText(guard);
    return true;
  };
}

}  // namespace apptest
