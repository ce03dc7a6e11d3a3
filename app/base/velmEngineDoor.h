// The one door through which the running engine is changed from outside the frame.
//
// The render thread draws a frame while holding the door's frame lock; every change the UI
// thread makes to engine state (values, show and hide, media slots, tempo, scene recall, a
// layer tree rebuilt) is made under a Hold, which waits for the frame in progress to end and
// keeps the next one from starting until the change is whole. A Hold never gives up: the frame
// it waits for always ends. On the render thread inside a frame (a movie export drives the show
// from there) a Hold is already inside and does nothing.
//
// Only the UI thread, and the render thread within its frame, may come in. Anyone else is
// reported to the violation handler (by default a line on stderr), because a change from a
// third thread would race the frame whether or not it holds the lock.
//
// The door is also the engine's change guard (QelChangeGuard.h): once an engine is handed to it
// (Guard), every change of what the frame reads checks that it is made inside, i.e. in the
// render thread's frame or under a hold, and reports a change from outside the same way. So
// does every read of a value the frame may write: a pane shows a value it read under a hold, or
// a copy taken under one. While no render thread runs (start-up, shut-down, tests with no
// frames) the UI thread is the only one that touches the engine, so nothing is checked then.
//
// A frame that waits goes before any hold that comes after it, so a burst of changes from the
// UI thread never starves the output. Nothing may wait for the render thread while it holds
// the door (a thumbnail grab, the thread stop): the frame it waits for cannot start.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "QelChangeGuard.h"

class CQelRenderEngine;

class velmEngineDoor : public IQelChangeGuard {
 public:
  // The thread that makes the door is its UI thread.
  velmEngineDoor();
  velmEngineDoor(const velmEngineDoor&) = delete;
  velmEngineDoor& operator=(const velmEngineDoor&) = delete;

  // The engine whose changes this door checks from now on (null: none). One engine at a time;
  // the door takes its guard back from the engine it leaves. Whoever hands the engine over
  // takes it back before the engine or the door goes.
  void Guard(CQelRenderEngine* engine);
  // The guard's checks: report a change, or a read of a value the frame may write, made outside
  // the door while the render thread runs.
  void CheckChange(const char* what) const override;
  void CheckRead(const char* what) const override;

  // While it lives, no frame runs and the UI thread may change the engine. A null door (no
  // engine yet, tests of windows alone) holds nothing.
  class Hold {
   public:
    explicit Hold(velmEngineDoor* door, const char* what = nullptr);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    velmEngineDoor* m_pDoor = nullptr;
    bool m_bLocked = false;
  };

  // The render thread's side: a frame runs while one lives. With a wait, the frame gives up
  // when the door is not free within it (the thread then looks again whether it still runs).
  class Frame {
   public:
    explicit Frame(velmEngineDoor& door);
    Frame(velmEngineDoor& door, std::chrono::milliseconds wait);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    explicit operator bool() const { return m_bIn; }

   private:
    velmEngineDoor& m_door;
    bool m_bIn = false;
  };

  // The render thread names itself when it starts and lets go when it ends.
  void SetRenderThread(std::thread::id id) { m_renderThread.store(id); }
  void SetUiThread(std::thread::id id) { m_uiThread.store(id); }
  bool IsUiThread() const { return std::this_thread::get_id() == m_uiThread.load(); }
  // True on the render thread while it is inside a frame.
  bool IsInFrame() const;
  // True when the calling thread may change the engine now without a Hold: the render thread
  // within its frame, or a thread that holds the door.
  bool IsInside() const;
  // Reports what, when the calling thread is neither the UI thread nor the render thread in
  // its frame. Returns whether the caller may go on.
  bool CheckThread(const char* what) const;
  // Whether the render thread waits at the door for its next frame.
  bool IsFrameWaiting() const;
  // Waits for the frame in progress to end (nothing when the caller is inside already).
  void WaitFrame(const char* what = nullptr) { Hold hold(this, what); }

  // Where violations go (tests make them failures); empty restores the default. Returns the
  // handler it replaces.
  static std::function<void(const char* what)> SetViolationHandler(std::function<void(const char* what)> handler);

 private:
  void Enter();
  bool EnterFrame(const std::chrono::steady_clock::time_point* until);
  void Leave();

  mutable std::mutex m_lock;
  std::condition_variable m_free;
  bool m_bTaken = false;       // a frame or a hold is inside
  int m_iFramesWaiting = 0;    // frames that wait go first
  std::atomic<std::thread::id> m_uiThread;
  std::atomic<std::thread::id> m_renderThread;
  CQelRenderEngine* m_pGuarded = nullptr;
};
