#include "velmEngineDoor.h"

#include <cstdio>

namespace {

// The door the calling thread is inside of (a frame, or a hold), so that nested holds pass.
thread_local const velmEngineDoor* t_pInside = nullptr;
thread_local int t_iDepth = 0;

std::mutex g_handlerLock;
std::function<void(const char*)> g_handler;

void ReportViolation(const char* what) {
  std::function<void(const char*)> handler;
  {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    handler = g_handler;
  }
  if (handler) {
    handler(what ? what : "engine change");
    return;
  }
  std::fprintf(stderr, "velmora: the engine was changed from a thread outside its door: %s\n",
               what ? what : "engine change");
}

}  // namespace

velmEngineDoor::velmEngineDoor() : m_uiThread(std::this_thread::get_id()), m_renderThread(std::thread::id()) {}

bool velmEngineDoor::IsInFrame() const {
  return t_pInside == this && std::this_thread::get_id() == m_renderThread.load();
}

bool velmEngineDoor::IsInside() const { return t_pInside == this; }

bool velmEngineDoor::CheckThread(const char* what) const {
  if (IsUiThread() || IsInFrame()) return true;
  ReportViolation(what);
  return false;
}

void velmEngineDoor::SetViolationHandler(std::function<void(const char*)> handler) {
  std::lock_guard<std::mutex> lock(g_handlerLock);
  g_handler = std::move(handler);
}

velmEngineDoor::Hold::Hold(velmEngineDoor* door, const char* what) : m_pDoor(door) {
  if (!m_pDoor) return;
  if (t_pInside == m_pDoor) {  // a frame or an outer hold of this thread already keeps others out
    ++t_iDepth;
    return;
  }
  m_pDoor->CheckThread(what);
  m_pDoor->m_frameLock.lock();
  m_bLocked = true;
  t_pInside = m_pDoor;
  t_iDepth = 1;
}

velmEngineDoor::Hold::~Hold() {
  if (!m_pDoor) return;
  if (--t_iDepth == 0) t_pInside = nullptr;
  if (m_bLocked) m_pDoor->m_frameLock.unlock();
}

velmEngineDoor::Frame::Frame(velmEngineDoor& door) : m_door(door) {
  m_door.m_frameLock.lock();
  t_pInside = &m_door;
  t_iDepth = 1;
}

velmEngineDoor::Frame::~Frame() {
  t_pInside = nullptr;
  t_iDepth = 0;
  m_door.m_frameLock.unlock();
}
