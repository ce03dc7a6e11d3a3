/*
 * Implements the device lock's two waiting paths. Ordinary calls wait until the lock is free and
 * no piece has its turn. A thread inside background work waits until no ordinary call waits and no
 * other thread's frame holds pieces back. SceneBegun, SceneEnded and Presented move the frame
 * flags, and after a present one waiting piece gets the turn. Every member field is read and
 * written with m_ held.
 */
#include "d3d8/DeviceMutex.h"

#include <algorithm>
#include <cstdio>

namespace velmora::d3d8 {
namespace {

// Per-thread nesting count: nested Enter/Leave pairs stay in background mode until the outermost
// Leave, and Leave at zero does nothing.
thread_local int tBackgroundDepth = 0;

}  // namespace

bool DeviceMutex::InBackgroundWork() { return tBackgroundDepth > 0; }
void DeviceMutex::EnterBackgroundWork() { ++tBackgroundDepth; }
void DeviceMutex::LeaveBackgroundWork() {
  if (tBackgroundDepth > 0) --tBackgroundDepth;
}

// Inside a scene the hold lasts kLongScene from the later of the scene's start and this wait's
// start, so a piece that just began waiting still waits up to 2 s. Outside a scene it lasts
// kIdleFrame from the frame thread's last release; for example, a release 30 ms ago still holds
// pieces, one 50 ms ago does not.
bool DeviceMutex::FrameHoldsPieces(std::thread::id me, Clock::time_point now, Clock::time_point waitStart) const {
  if (!frameOpen_ || frameThread_ == me) return false;
  if (inScene_) return now - std::max(sceneBegun_, waitStart) < kLongScene;
  return now - frameUsed_ < kIdleFrame;
}

// Runs with m_ held. A take by the frame thread reopens the frame even after Presented closed it,
// so the next frame counts from its first call.
void DeviceMutex::Take(std::thread::id me) {
  owner_ = me;
  depth_ = 1;
  if (me == frameThread_) {
    frameOpen_ = true;
    frameUsed_ = Clock::now();
  }
}

void DeviceMutex::lock() {
  const auto me = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(m_);
  if (owner_ == me) {
    ++depth_;
    return;
  }
  // A default-constructed id means nobody owns the lock.
  const auto free = [&] { return owner_ == std::thread::id(); };
  // The drawing thread is never held back by its own frame.
  if (!InBackgroundWork() || me == frameThread_) {
    ++callsWaiting_;
    // An ordinary call gives way only while a piece has the turn and a piece still waits.
    changed_.wait(guard, [&] { return free() && !(pieceTurn_ && piecesWaiting_ > 0); });
    --callsWaiting_;
    Take(me);
    return;
  }
  ++piecesWaiting_;
  const Clock::time_point start = Clock::now();
  for (;;) {
    // A piece goes when the lock is free and either Presented granted the turn, or no ordinary
    // call waits and no frame holds pieces.
    if (free() && (pieceTurn_ || (callsWaiting_ == 0 && !FrameHoldsPieces(me, Clock::now(), start)))) break;
    // With no open frame, no time limit can change the answer, so only a notify can.
    if (!free() || callsWaiting_ > 0 || !frameOpen_) {
      changed_.wait(guard);  // the lock changes hands, or a frame ends
      continue;
    }
    // An open frame: woken when it ends, or when it would stop counting.
    changed_.wait_until(guard, inScene_ ? std::max(sceneBegun_, start) + kLongScene : frameUsed_ + kIdleFrame);
  }
  // Logged once per scene (SceneBegun clears the flag) when a piece passes a scene that is still
  // open.
  if (!pieceTurn_ && frameOpen_ && inScene_ && !longSceneLogged_) {
    longSceneLogged_ = true;
    std::fprintf(stderr, "velmora_d3d8: a scene stayed open for 2 s; background work goes on\n");
  }
  --piecesWaiting_;
  // The turn is spent by whichever piece takes the lock.
  pieceTurn_ = false;
  Take(me);
  // The hook is read under m_ but called after m_ is released; the device lock stays owned because
  // owner_ is already set.
  const PieceHook hook = hook_;
  void* context = hookContext_;
  guard.unlock();
  if (hook) hook(context);
}

void DeviceMutex::unlock() {
  std::lock_guard<std::mutex> guard(m_);
  // Recursive takes only count down; the outermost unlock frees the lock.
  if (--depth_ > 0) return;
  // Starts the kIdleFrame clock at the frame thread's last release.
  if (owner_ == frameThread_) frameUsed_ = Clock::now();
  owner_ = std::thread::id();
  // notify_all, since calls and pieces wait on different conditions.
  if (callsWaiting_ > 0 || piecesWaiting_ > 0) changed_.notify_all();
}

void DeviceMutex::SceneBegun() {
  std::lock_guard<std::mutex> guard(m_);
  // Called with the lock held, so owner_ is the thread beginning the scene.
  frameThread_ = owner_;
  frameOpen_ = true;
  inScene_ = true;
  sceneBegun_ = Clock::now();
  longSceneLogged_ = false;
}

void DeviceMutex::SceneEnded() {
  std::lock_guard<std::mutex> guard(m_);
  // Notices from any thread other than the frame thread change nothing.
  if (owner_ != frameThread_) return;
  inScene_ = false;
  frameUsed_ = Clock::now();
}

void DeviceMutex::Presented() {
  std::lock_guard<std::mutex> guard(m_);
  if (owner_ != frameThread_) return;
  frameOpen_ = false;
  inScene_ = false;
  // The turn is granted only if a piece is waiting at this moment.
  if (piecesWaiting_ > 0) pieceTurn_ = true;
  changed_.notify_all();
}

int DeviceMutex::Waiting() {
  std::lock_guard<std::mutex> guard(m_);
  return callsWaiting_ + piecesWaiting_;
}

void DeviceMutex::SetPieceHook(PieceHook hook, void* context) {
  std::lock_guard<std::mutex> guard(m_);
  hook_ = hook;
  hookContext_ = context;
}

}  // namespace velmora::d3d8
