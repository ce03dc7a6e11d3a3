// A step that would hang on the fault under test (an open that waits for a fifo's writer, a read
// that never ends) runs in a child process under an alarm, so that a hang fails the test instead
// of holding up the run:
//
//   GTEST_FLAG_SET(death_test_style, "threadsafe");
//   EXPECT_EXIT(testsupport::ExitWithin(60, [&] { return Check() ? 0 : 1; }), ::testing::ExitedWithCode(0), "");
//
// The step's number is the child's exit code; what it writes to stderr shows when it fails. The
// alarm is a hang guard only, far above the time the step takes on a busy machine.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

template <typename Step>
[[noreturn]] void ExitWithin(unsigned seconds, Step&& step) {
  ::alarm(seconds);
  const int code = step();
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace testsupport
