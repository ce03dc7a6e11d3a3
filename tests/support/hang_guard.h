// A step that would hang on the fault under test (an open that waits for a fifo's writer, a read
// that never ends) runs in a child process under an alarm, so that a hang fails the test instead
// of holding up the run:
//
//   GTEST_FLAG_SET(death_test_style, "threadsafe");
//   EXPECT_EXIT(testsupport::ExitWithin(kHangGuard, [&] { return Check() ? 0 : 1; }),
//               ::testing::ExitedWithCode(0), "");
//
// The step's number is the child's exit code; what it writes to stderr shows when it fails. The
// alarm is a hang guard only (scaled by the tests' time factor), far above the time the step
// takes on a busy machine; reaching it exits with 124 after saying so on stderr.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "test_time.h"

namespace testsupport {

namespace detail {
inline char g_hangMessage[128];
inline void OnHangGuard(int) {
  // Only async-signal-safe calls here.
  const ssize_t ignored = ::write(2, g_hangMessage, std::strlen(g_hangMessage));
  (void)ignored;
  ::_exit(124);
}
}  // namespace detail

template <typename Step>
[[noreturn]] void ExitWithin(std::chrono::seconds guard, Step&& step) {
  std::snprintf(detail::g_hangMessage, sizeof detail::g_hangMessage, "hang guard: the step did not finish in %s\n",
                velmGuardText(guard).c_str());
  struct sigaction action {};
  action.sa_handler = detail::OnHangGuard;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  ::alarm(static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(velmTestTime(guard)).count()));
  const int code = step();
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace testsupport
