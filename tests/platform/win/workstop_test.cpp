// The stop a thread's long work looks at between pieces: only inside a scope, nested scopes
// giving the outer stop back, and the hook seeing every point with the thread's stop.
#include "win/workstop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(WorkStop, OnlyWorkInsideAScopeIsStoppedAndScopesNest) {
  EXPECT_FALSE(win::WorkStopped("outside"));
  std::stop_source outer, inner;
  {
    win::WorkStopScope outerScope(outer.get_token());
    EXPECT_FALSE(win::WorkStopped());
    outer.request_stop();
    EXPECT_TRUE(win::WorkStopped());
    {
      win::WorkStopScope innerScope(inner.get_token());
      EXPECT_FALSE(win::WorkStopped()) << "the inner work has a stop of its own";
      inner.request_stop();
      EXPECT_TRUE(win::WorkStopped());
    }
    EXPECT_TRUE(win::WorkStopped()) << "the outer stop is back";
    // Another thread's work is not this scope's.
    bool otherStopped = true;
    std::thread([&] { otherStopped = win::WorkStopped(); }).join();
    EXPECT_FALSE(otherStopped);
  }
  EXPECT_FALSE(win::WorkStopped());
}

TEST(WorkStop, TheHookSeesEveryPointInsideAScopeAndCanStopTheWork) {
  std::vector<std::string> seen;
  std::stop_source stop;
  win::SetWorkStopHook([&](const char* piece, const std::stop_token&) {
    seen.push_back(piece);
    if (seen.size() == 2) stop.request_stop();  // the second piece is the last one wanted
  });
  EXPECT_FALSE(win::WorkStopped("not in a scope"));
  {
    win::WorkStopScope scope(stop.get_token());
    EXPECT_FALSE(win::WorkStopped("band 1"));
    EXPECT_TRUE(win::WorkStopped("band 2"));
    EXPECT_TRUE(win::WorkStopped());
  }
  win::SetWorkStopHook(nullptr);
  EXPECT_EQ((std::vector<std::string>{"band 1", "band 2", ""}), seen);
}

}  // namespace
