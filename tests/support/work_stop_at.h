// Runs a piece of work as a loader worker runs a preparation: inside a stop scope of its own,
// whose stop the work-stop hook asks for when the work reaches the nth point of a given name.
// No clock: the stop lands at the same point on every run.
#pragma once

#include <set>
#include <string>

#include "work_stop_watch.h"

namespace workstop {

struct StopAt {
  const char* piece;  // the point's name, as the reader passes it to win::WorkStopped
  int nth = 1;        // the stop is asked for at this point of that name (1: the first)
};

// Runs `work` stopped at `at`; returns how many points of that name it reached up to the stop
// (points looked at after it, as the work winds down, do not count). Fewer than at.nth means
// the stop was never asked for: the work never got that far.
template <typename Work>
int RunStoppedAt(const StopAt& at, Work&& work) {
  testsupport::WorkStopWatch watch(at.piece, at.nth);
  watch.Run(work);
  return watch.Stopped() ? at.nth : watch.Seen(at.piece);
}

// Runs `work` in a scope that is never stopped; returns the names of the points it passed.
template <typename Work>
std::set<std::string> PiecesPassed(Work&& work) {
  testsupport::WorkStopWatch watch;
  watch.Run(work);
  return watch.Pieces();
}

}  // namespace workstop
