// Waiting in tests for what another thread does: check a condition until it holds or a generous
// deadline passes, instead of sleeping a guessed time. A loaded machine makes a test slower,
// never wrong.
#pragma once

#include <chrono>
#include <thread>

#include "test_time.h"

namespace testsupport {

// True as soon as condition() holds; false when it still does not at the hang guard (scaled by
// the tests' time factor), which a test that goes well never reaches.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds guard = kHangGuard) {
  const auto end = std::chrono::steady_clock::now() + velmTestTime(guard);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace testsupport
