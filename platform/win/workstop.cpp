/*
 * Keeps the calling thread's stop token and an in-scope flag, which WorkStopScope sets and later
 * restores and WorkStopped reads. A process-wide test hook is set under a mutex and mirrored by an
 * atomic flag, and it is called at each point inside a scope before the stop is read.
 */
#include "win/workstop.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace win {

namespace {

thread_local std::stop_token t_stop;
thread_local bool t_bInScope = false;

std::mutex g_hookLock;
std::shared_ptr<const WorkStopHook> g_hook;
std::atomic<bool> g_bHookSet{false};  // most points run with no hook: no lock for them

// Returns a copy of the shared pointer, so the hook a caller is running stays alive even if
// SetWorkStopHook replaces it meanwhile.
std::shared_ptr<const WorkStopHook> CurrentHook() {
  if (!g_bHookSet.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard<std::mutex> lock(g_hookLock);
  return g_hook;
}

}  // namespace

// Saves the outer stop and flag before taking the new stop, so the destructor can put them back
// and nested scopes unwind in order.
WorkStopScope::WorkStopScope(std::stop_token stop) : m_previous(std::move(t_stop)), m_bHadPrevious(t_bInScope) {
  t_stop = std::move(stop);
  t_bInScope = true;
}

WorkStopScope::~WorkStopScope() {
  t_stop = std::move(m_previous);
  t_bInScope = m_bHadPrevious;
}

bool WorkStopped(const char* piece) {
  // Outside every scope the answer is false and the hook is not called.
  if (!t_bInScope) return false;
  if (const auto hook = CurrentHook()) (*hook)(piece ? piece : "", t_stop);
  return t_stop.stop_requested();
}

void SetWorkStopHook(WorkStopHook hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  // An empty function is stored as null, so the flag stays false and later points skip the lock.
  g_hook = hook ? std::make_shared<const WorkStopHook>(std::move(hook)) : nullptr;
  g_bHookSet.store(g_hook != nullptr, std::memory_order_release);
}

}  // namespace win
