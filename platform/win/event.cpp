#include "win/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

namespace {

struct EventObject {
  bool manualReset = false;
  bool signalled = false;
};

// One lock and one condition for every event: waits on several events then need no lock
// ordering, and the few events of the program make the shared wake-ups cheap.
struct EventTable {
  std::mutex mutex;
  std::condition_variable changed;
  std::unordered_set<EventObject*> live;
};

EventTable& Table() {
  static EventTable* table = new EventTable;  // outlives threads still waiting at exit
  return *table;
}

EventObject* Find(EventTable& t, HANDLE handle) {
  auto* e = static_cast<EventObject*>(handle);
  return t.live.count(e) ? e : nullptr;
}

// Checks the handles under the table lock: -1 when one is no longer live, 1 when the wait is
// satisfied (index set, auto-reset events consumed), 0 to keep waiting.
int TryWait(EventTable& t, DWORD count, const HANDLE* handles, bool waitAll, DWORD& index) {
  bool all = true;
  for (DWORD i = 0; i < count; ++i) {
    EventObject* e = Find(t, handles[i]);
    if (!e) return -1;
    if (e->signalled) {
      if (!waitAll) {
        if (!e->manualReset) e->signalled = false;
        index = i;
        return 1;
      }
    } else {
      all = false;
    }
  }
  if (!waitAll || !all) return 0;
  for (DWORD i = 0; i < count; ++i) {
    EventObject* e = Find(t, handles[i]);
    if (!e->manualReset) e->signalled = false;
  }
  index = 0;
  return 1;
}

}  // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (name && *name) return nullptr;
  auto* e = new EventObject;
  e->manualReset = manualReset != FALSE;
  e->signalled = initialState != FALSE;
  EventTable& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.live.insert(e);
  return e;
}

namespace {

BOOL SetSignal(HANDLE event, bool signalled) {
  EventTable& t = Table();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    EventObject* e = Find(t, event);
    if (!e) return FALSE;
    e->signalled = signalled;
  }
  if (signalled) t.changed.notify_all();
  return TRUE;
}

}  // namespace

BOOL SetEvent(HANDLE event) { return SetSignal(event, true); }

BOOL ResetEvent(HANDLE event) { return SetSignal(event, false); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) return WAIT_FAILED;
  EventTable& t = Table();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock<std::mutex> lock(t.mutex);
  for (;;) {
    DWORD index = 0;
    int r = TryWait(t, count, handles, waitAll != FALSE, index);
    if (r < 0) return WAIT_FAILED;
    if (r > 0) return WAIT_OBJECT_0 + index;
    if (milliseconds == INFINITE) {
      t.changed.wait(lock);
    } else if (t.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
      r = TryWait(t, count, handles, waitAll != FALSE, index);
      if (r < 0) return WAIT_FAILED;
      return r > 0 ? WAIT_OBJECT_0 + index : WAIT_TIMEOUT;
    }
  }
}

BOOL CloseHandle(HANDLE handle) {
  EventTable& t = Table();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    EventObject* e = Find(t, handle);
    if (!e) return FALSE;
    t.live.erase(e);
    delete e;
  }
  t.changed.notify_all();  // waiters on it end with WAIT_FAILED
  return TRUE;
}
