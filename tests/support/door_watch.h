// Makes every change of the running engine, and every read of a value its frame may write, from
// outside its door a failure of the test in progress, in whichever test the program runs: each
// test starts with the handler that fails it (a test that watches violations itself sets its own
// for its duration).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "velmEngineDoor.h"

namespace doorwatch {

// For a test that looks at them itself: what was done outside the door while it lives, from
// whichever thread.
class Violations {
 public:
  Violations() {
    m_previous = velmEngineDoor::SetViolationHandler([this](const char* what) {
      std::lock_guard<std::mutex> lock(m_lock);
      m_what.push_back(what);
    });
  }
  ~Violations() { velmEngineDoor::SetViolationHandler(std::move(m_previous)); }
  Violations(const Violations&) = delete;
  Violations& operator=(const Violations&) = delete;
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_what;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_what;
  std::function<void(const char*)> m_previous;
};

class Listener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    velmEngineDoor::SetViolationHandler(
        [](const char* what) { ADD_FAILURE() << "the engine was used outside its door: " << what; });
  }
  void OnTestEnd(const ::testing::TestInfo&) override { velmEngineDoor::SetViolationHandler({}); }
};

inline bool Install() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
  return true;
}

inline const bool kInstalled = Install();

}  // namespace doorwatch
