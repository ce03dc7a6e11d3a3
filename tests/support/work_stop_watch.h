// Work run as a load nobody wants any more runs it: inside a stop scope of its own
// (win/workstop.h), with the points it looks at its stop counted by name, and the stop requested
// at the nth point of one named piece (0: never).
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <utility>

#include "win/workstop.h"

namespace testsupport {

class WorkStopWatch {
 public:
  explicit WorkStopWatch(std::string piece = {}, int stopAt = 0) : piece_(std::move(piece)), stopAt_(stopAt) {
    win::SetWorkStopHook([this](const char* piece, const std::stop_token&) {
      std::lock_guard<std::mutex> lock(lock_);
      const int n = ++seen_[piece];
      if (piece_ == piece && n == stopAt_) stop_.request_stop();
    });
  }
  ~WorkStopWatch() { win::SetWorkStopHook(nullptr); }
  WorkStopWatch(const WorkStopWatch&) = delete;
  WorkStopWatch& operator=(const WorkStopWatch&) = delete;

  // work() on this thread, inside the scope.
  template <class Work>
  auto Run(Work work) {
    win::WorkStopScope scope(stop_.get_token());
    return work();
  }
  // The points of a piece reached so far.
  int Seen(const std::string& piece) {
    std::lock_guard<std::mutex> lock(lock_);
    const auto found = seen_.find(piece);
    return found == seen_.end() ? 0 : found->second;
  }
  bool Stopped() const { return stop_.stop_requested(); }
  // The names of the points reached so far.
  std::set<std::string> Pieces() {
    std::lock_guard<std::mutex> lock(lock_);
    std::set<std::string> names;
    for (const auto& [name, count] : seen_) names.insert(name);
    return names;
  }

 private:
  std::string piece_;
  int stopAt_;
  std::stop_source stop_;
  std::mutex lock_;
  std::map<std::string, int> seen_;
};

}  // namespace testsupport
