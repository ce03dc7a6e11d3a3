/*
 * Implements the door as one mutex and condition variable guarding a taken flag and a count of
 * frames waiting to enter. The render thread comes in through EnterFrame and holds come in through
 * Enter, which also waits until no frame is waiting, so frames go first. Thread-local marks record
 * which door the calling thread is inside, so a nested hold on the same thread only counts depth
 * instead of locking again. Violations go to one process-wide handler when one is set, otherwise
 * to stderr.
 */
#include "velmEngineDoor.h"

#include <cstdio>

#include "QelRenderEngine.h"

namespace {

// The door the calling thread is inside of (a frame, or a hold), so that nested holds pass.
thread_local const velmEngineDoor* t_pInside = nullptr;
// How many holds the thread has open on t_pInside; only the outermost one leaves the door.
thread_local int t_iDepth = 0;

std::mutex g_handlerLock;
std::function<void(const char*)> g_handler;

// The handler is copied under the lock and called outside it, so a handler that itself calls
// SetViolationHandler cannot deadlock on g_handlerLock.
void ReportViolation(const char* what, const char* done = "changed") {
  std::function<void(const char*)> handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    handler = g_handler;
  }
  if (handler) {
    handler(what ? what : "engine change");
    return;
  }
  std::fprintf(stderr, "velmora: the engine was %s outside its door: %s\n", done, what ? what : "engine change");
}

}  // namespace

velmEngineDoor::velmEngineDoor() : m_uiThread(std::this_thread::get_id()), m_renderThread(std::thread::id()) {}

void velmEngineDoor::Guard(CQelRenderEngine* engine) {
  if (engine == m_pGuarded) return;
  // The old engine's guard is cleared only while it still points at this door, so a guard set by
  // another door stays.
  if (m_pGuarded && m_pGuarded->GetChangeGuard() == this) m_pGuarded->SetChangeGuard(nullptr);
  m_pGuarded = engine;
  if (m_pGuarded) m_pGuarded->SetChangeGuard(this);
}

void velmEngineDoor::CheckChange(const char* what) const {
  // A default id means no render thread runs, and then nothing is checked.
  if (m_renderThread.load() == std::thread::id() || IsInside()) return;
  ReportViolation(what);
}

void velmEngineDoor::CheckRead(const char* what) const {
  // The frame itself reads values all the time: it is inside, and that is looked at first.
  if (IsInside() || m_renderThread.load() == std::thread::id()) return;
  ReportViolation(what, "read");
}

bool velmEngineDoor::IsInFrame() const {
  return t_pInside == this && std::this_thread::get_id() == m_renderThread.load();
}

bool velmEngineDoor::IsInside() const { return t_pInside == this; }

bool velmEngineDoor::CheckThread(const char* what) const {
  if (IsUiThread() || IsInFrame()) return true;
  ReportViolation(what);
  return false;
}

// The swap leaves the previous handler in the argument, which is returned; an empty handler makes
// ReportViolation fall back to stderr.
std::function<void(const char*)> velmEngineDoor::SetViolationHandler(std::function<void(const char*)> handler) {
  std::lock_guard<std::mutex> lock(g_handlerLock);
  std::swap(g_handler, handler);
  return handler;
}

bool velmEngineDoor::IsFrameWaiting() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_iFramesWaiting > 0;
}

void velmEngineDoor::Enter() {
  std::unique_lock<std::mutex> lock(m_lock);
  // While any frame waits, new holds keep waiting, even when the door is free.
  m_free.wait(lock, [this] { return !m_bTaken && m_iFramesWaiting == 0; });
  m_bTaken = true;
}

bool velmEngineDoor::EnterFrame(const std::chrono::steady_clock::time_point* until) {
  std::unique_lock<std::mutex> lock(m_lock);
  ++m_iFramesWaiting;
  const auto free = [this] { return !m_bTaken; };
  // Without a deadline the wait returns only once the door is free, so it always counts as
  // entered.
  const bool in = until ? m_free.wait_until(lock, *until, free) : (m_free.wait(lock, free), true);
  --m_iFramesWaiting;
  if (in) m_bTaken = true;
  // A hold that gave way to this frame may go now if the frame did not come in.
  if (!in) m_free.notify_all();
  return in;
}

void velmEngineDoor::Leave() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bTaken = false;
  }
  // Holds and frames wait on the same condition variable, so all of them are woken to test their
  // own predicates.
  m_free.notify_all();
}

velmEngineDoor::Hold::Hold(velmEngineDoor* door, const char* what) : m_pDoor(door) {
  if (!m_pDoor) return;
  if (t_pInside == m_pDoor) {  // a frame or an outer hold of this thread already keeps others out
    ++t_iDepth;
    return;
  }
  // A report does not stop the hold: the door is entered whatever CheckThread returns.
  m_pDoor->CheckThread(what);
  m_pDoor->Enter();
  m_bLocked = true;
  t_pInside = m_pDoor;
  t_iDepth = 1;
}

velmEngineDoor::Hold::~Hold() {
  if (!m_pDoor) return;
  if (--t_iDepth == 0) t_pInside = nullptr;
  if (m_bLocked) m_pDoor->Leave();
}

velmEngineDoor::Frame::Frame(velmEngineDoor& door) : m_door(door) {
  // With no deadline EnterFrame returns true, so the thread-local marks are always set.
  m_bIn = m_door.EnterFrame(nullptr);
  t_pInside = &m_door;
  t_iDepth = 1;
}

velmEngineDoor::Frame::Frame(velmEngineDoor& door, std::chrono::milliseconds wait) : m_door(door) {
  const auto until = std::chrono::steady_clock::now() + wait;
  m_bIn = m_door.EnterFrame(&until);
  // A frame that gave up sets no marks, and its destructor then does nothing.
  if (!m_bIn) return;
  t_pInside = &m_door;
  t_iDepth = 1;
}

velmEngineDoor::Frame::~Frame() {
  if (!m_bIn) return;
  t_pInside = nullptr;
  t_iDepth = 0;
  m_door.Leave();
}
