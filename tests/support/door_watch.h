// Makes every change of the running engine from outside its door a failure of the test in
// progress, in whichever test the program runs: each test starts with the handler that fails
// it (a test that watches violations itself sets its own for its duration).
#pragma once

#include <gtest/gtest.h>

#include "velmEngineDoor.h"

namespace doorwatch {

class Listener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    velmEngineDoor::SetViolationHandler(
        [](const char* what) { ADD_FAILURE() << "the engine was changed outside its door: " << what; });
  }
  void OnTestEnd(const ::testing::TestInfo&) override { velmEngineDoor::SetViolationHandler({}); }
};

inline bool Install() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
  return true;
}

inline const bool kInstalled = Install();

}  // namespace doorwatch
