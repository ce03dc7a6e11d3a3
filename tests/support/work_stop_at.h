// Runs a piece of work as a loader worker runs a preparation: inside a stop scope of its own,
// whose stop the work-stop hook asks for when the work reaches the nth point of a given name.
// No clock: the stop lands at the same point on every run.
#pragma once

#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "win/workstop.h"

namespace workstop {

struct StopAt {
  const char* piece;  // the point's name, as the reader passes it to win::WorkStopped
  int nth = 1;        // the stop is asked for at this point of that name (1: the first)
};

namespace detail {
struct Unhook {
  ~Unhook() { win::SetWorkStopHook(nullptr); }
};
}  // namespace detail

// Runs `work` stopped at `at`; returns how many points of that name it reached up to the stop
// (points looked at after it, as the work winds down, do not count). Fewer than at.nth means
// the stop was never asked for: the work never got that far.
template <typename Work>
int RunStoppedAt(const StopAt& at, Work&& work) {
  std::stop_source source;
  int reached = 0;
  win::SetWorkStopHook([&](const char* piece, const std::stop_token&) {
    if (!source.stop_requested() && std::string_view(piece) == at.piece && ++reached == at.nth) source.request_stop();
  });
  detail::Unhook unhook;
  win::WorkStopScope scope(source.get_token());
  work();
  return reached;
}

// Runs `work` in a scope that is never stopped; returns the names of the points it passed.
template <typename Work>
std::set<std::string> PiecesPassed(Work&& work) {
  std::stop_source source;
  std::set<std::string> passed;
  win::SetWorkStopHook([&](const char* piece, const std::stop_token&) { passed.insert(piece); });
  detail::Unhook unhook;
  win::WorkStopScope scope(source.get_token());
  work();
  return passed;
}

}  // namespace workstop
