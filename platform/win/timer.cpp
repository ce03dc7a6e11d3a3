/*
 * Win32 timing calls built on POSIX clocks. The performance counter and both millisecond clocks
 * read CLOCK_MONOTONIC, so they agree with each other. Local time reads CLOCK_REALTIME and breaks
 * it down with localtime_r. No state is kept between calls.
 */
#include "win/timer.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// One tick is 100 ns.
constexpr LONGLONG kCounterFrequency = 10'000'000;

std::timespec Monotonic() {
  std::timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

}  // namespace

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  const std::timespec ts = Monotonic();
  // Nanoseconds become 100 ns ticks: 2 s and 350 ns give 20,000,003.
  count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * kCounterFrequency + ts.tv_nsec / 100;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = kCounterFrequency;
  return TRUE;
}

DWORD timeGetTime() {
  const std::timespec ts = Monotonic();
  const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000u;
  // The cast keeps only the low 32 bits, which is where the wrap comes from.
  return static_cast<DWORD>(ms);
}

// Reads the same clock as timeGetTime, so the two never differ.
DWORD GetTickCount() { return timeGetTime(); }

void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  std::timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  // a leap second shows as 59, as Windows never reports 60
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // The milliseconds come from the same reading as the seconds, so they cannot belong to another
  // second.
  time->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1'000'000);
}
