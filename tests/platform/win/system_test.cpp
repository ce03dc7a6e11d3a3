// Clocks, sleeping, local time, debugger output and the process environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "win/debug.h"
#include "win/environment.h"
#include "win/timer.h"

namespace {

TEST(Timer, CountersAreMonotonicAndSleepWaitsAtLeastItsTime) {
  LARGE_INTEGER freq{}, before{}, after{};
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  // The frequency is fixed at 10,000,000 ticks a second, so freq/50 below is 200000 ticks, the
  // count for 20 ms.
  EXPECT_EQ(freq.QuadPart, 10'000'000);
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  const DWORD ticksBefore = timeGetTime();
  Sleep(20);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  EXPECT_GE(after.QuadPart - before.QuadPart, freq.QuadPart / 50);
  EXPECT_GE(timeGetTime() - ticksBefore, 19u);  // whole milliseconds on each side
  // GetTickCount is checked against the timeGetTime reading, so the two are expected to share one
  // millisecond clock.
  EXPECT_GE(GetTickCount() - ticksBefore, 19u);
  Sleep(0);
  // A null output pointer makes the counter call return false.
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Timer, LocalTimeMatchesTheCalendar) {
  // The calendar is read on both sides of GetLocalTime; should the month turn in between, it
  // is read again.
  SYSTEMTIME st{};
  std::tm local{};
  for (;;) {
    const std::time_t before = std::time(nullptr);
    GetLocalTime(&st);
    const std::time_t after = std::time(nullptr);
    std::tm first{};
    localtime_r(&before, &first);
    localtime_r(&after, &local);
    // Only year and month are compared, so the loop waits just for those to agree on both sides;
    // the day may still turn, which is why wDay gets only a range check.
    if (first.tm_year == local.tm_year && first.tm_mon == local.tm_mon) break;
  }
  EXPECT_EQ(st.wYear, local.tm_year + 1900);
  EXPECT_EQ(st.wMonth, local.tm_mon + 1);
  EXPECT_GE(st.wDay, 1);
  EXPECT_LE(st.wDayOfWeek, 6);
  EXPECT_LT(st.wMilliseconds, 1000);
}

TEST(Debug, OutputGoesToTheSinkAndBack) {
  std::string seen;
  auto old = win::SetDebugOutputSink([&seen](std::string_view s) { seen += s; });
  OutputDebugStringA("シェーダ－ファイル a.vsh が見つかりません。\n");
  // A null string is accepted and adds nothing to the sink.
  OutputDebugStringA(nullptr);
  // Putting the old sink back means later tests send debug output where it went before.
  win::SetDebugOutputSink(std::move(old));
  EXPECT_EQ(seen, "シェーダ－ファイル a.vsh が見つかりません。\n");
}

TEST(Environment, VariablesFollowTheWin32Contract) {
  ::setenv("W52SHADERLIB", "/opt/shaders", 1);
  char buf[64];
  // Success returns the length without the terminator: 12 for "/opt/shaders".
  EXPECT_EQ(GetEnvironmentVariableA("W52SHADERLIB", buf, sizeof buf), 12u);
  EXPECT_STREQ(buf, "/opt/shaders");
  // too small: the size needed with its terminator, buffer untouched
  char small[4] = "abc";
  EXPECT_EQ(GetEnvironmentVariableA("W52SHADERLIB", small, sizeof small), 13u);
  EXPECT_STREQ(small, "abc");
  ::unsetenv("W52SHADERLIB");
  // An unset variable gives 0 and the optional form gives nothing.
  EXPECT_EQ(GetEnvironmentVariableA("W52SHADERLIB", buf, sizeof buf), 0u);
  EXPECT_FALSE(win::GetEnvironmentString("W52SHADERLIB"));
}

TEST(Environment, CurrentDirectory) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  char buf[4096];
  // The size comes first here, and the result is the length without the terminator.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), std::strlen(cwd));
  EXPECT_STREQ(buf, cwd);
  EXPECT_EQ(win::GetCurrentFolder(), cwd);
}

}  // namespace
