// Long work that a thread does for someone who may stop wanting it (a media load that a newer
// load, a close or another media set has superseded) looks at its stop between pieces: a band
// of decoded rows, a mip level, an uploaded band, a packet of a movie's index, a chunk of a
// model or of a Flash movie. The stop is the thread's own, so the readers deep down keep the
// interfaces they have: outside a scope nothing is ever stopped. Work that stops gives E_ABORT
// (or its own way of saying it failed) and hands out nothing it made.
#pragma once

#include <functional>
#include <stop_token>

namespace win {

// The stop of the work the calling thread does from here to the end of the scope. Scopes nest:
// the outer stop comes back when an inner scope ends.
class WorkStopScope {
 public:
  explicit WorkStopScope(std::stop_token stop);
  ~WorkStopScope();
  WorkStopScope(const WorkStopScope&) = delete;
  WorkStopScope& operator=(const WorkStopScope&) = delete;

 private:
  std::stop_token m_previous;
  bool m_bHadPrevious;
};

// Whether the work the calling thread does is no longer wanted. `piece` names the point the work
// has reached, for the hook below.
bool WorkStopped(const char* piece = nullptr);

// For tests: called at every point inside a scope, before the stop is looked at, with the
// thread's stop. It may wait, and should return once the stop is requested. Empty: none.
using WorkStopHook = std::function<void(const char* piece, const std::stop_token& stop)>;
void SetWorkStopHook(WorkStopHook hook);

}  // namespace win
