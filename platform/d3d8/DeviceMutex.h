// The device's lock. Recursive, as the device calls itself, and fair to frames: the output must
// never wait behind a long job such as a texture load, and the GL context should not move to
// another thread in the middle of a frame.
//
// A thread doing background work (D3D8BackgroundWork) takes the lock in pieces: each outermost
// take waits until no ordinary call waits for the lock and no other thread's frame is open. A
// frame opens when the thread that draws (the last to begin a scene) takes the lock and closes
// when it presents; a frame whose thread has left the device alone for a while outside a scene
// counts as closed, so that a drawing thread that stopped mid-frame holds nothing up for long.
// After every present one waiting piece goes first, so a load moves on even when frames follow
// each other without a gap.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora::d3d8 {

class DeviceMutex {
 public:
  using Clock = std::chrono::steady_clock;
  // A frame's thread that has not used the device for this long outside a scene is not drawing.
  static constexpr std::chrono::milliseconds kIdleFrame{40};
  // A scene kept open longer than this no longer holds a piece back (logged).
  static constexpr std::chrono::milliseconds kLongScene{2000};

  void lock();
  void unlock();

  // Called by the device, with the lock held, as the calling thread begins and ends a scene and
  // presents.
  void SceneBegun();
  void SceneEnded();
  void Presented();

  // Ordinary calls and background pieces waiting for the lock now.
  int Waiting();
  // Called on the background thread each time it has taken the lock for a piece, with the lock
  // held; for tests.
  using PieceHook = void (*)(void* context);
  void SetPieceHook(PieceHook hook, void* context);

  // Whether the calling thread is inside background work.
  static bool InBackgroundWork();
  static void EnterBackgroundWork();
  static void LeaveBackgroundWork();

 private:
  bool FrameHoldsPieces(std::thread::id me, Clock::time_point now, Clock::time_point waitStart) const;
  void Take(std::thread::id me);

  std::mutex m_;
  std::condition_variable changed_;
  std::thread::id owner_{};
  int depth_ = 0;
  int callsWaiting_ = 0;
  int piecesWaiting_ = 0;
  bool pieceTurn_ = false;  // one waiting piece goes before the next ordinary call
  std::thread::id frameThread_{};
  bool frameOpen_ = false;
  bool inScene_ = false;
  Clock::time_point frameUsed_{};
  Clock::time_point sceneBegun_{};
  bool longSceneLogged_ = false;
  PieceHook hook_ = nullptr;
  void* hookContext_ = nullptr;
};

}  // namespace velmora::d3d8
