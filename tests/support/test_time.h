// One time factor for every deadline in the tests. Every deadline is a hang guard: a wait ends as
// soon as its state is reached, and a guard only ends a test that hangs. A loaded machine makes
// the program slower, never wrong, so the guards are long enough at the default factor (1) for a
// machine several times slower than a quiet one; VELMORA_TIME_FACTOR stretches them further for
// a build that is slower still (a sanitizer).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

// The factor from the environment, read once; anything but a number of at least 1 reads as 1.
inline double velmTestTimeFactor() {
  static const double factor = [] {
    const char* text = std::getenv("VELMORA_TIME_FACTOR");
    const double value = text ? std::atof(text) : 1.0;
    return value >= 1.0 ? value : 1.0;
  }();
  return factor;
}

// A deadline scaled by the factor.
template <typename Rep, typename Period>
std::chrono::milliseconds velmTestTime(std::chrono::duration<Rep, Period> span) {
  return std::chrono::milliseconds(static_cast<long long>(
      std::chrono::duration<double, std::milli>(span).count() * velmTestTimeFactor()));
}

// The same, in milliseconds as Qt's waits take them.
inline int velmTestTimeMs(int ms) { return static_cast<int>(velmTestTime(std::chrono::milliseconds(ms)).count()); }

// A guard as the failure that reaches it names it: "180 s", scaled, with the factor when it is
// not 1.
template <typename Rep, typename Period>
std::string velmGuardText(std::chrono::duration<Rep, Period> guard) {
  char text[64];
  const double seconds = std::chrono::duration<double>(velmTestTime(guard)).count();
  if (velmTestTimeFactor() == 1.0)
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  else
    std::snprintf(text, sizeof text, "%.0f s (time factor %g)", seconds, velmTestTimeFactor());
  return text;
}

// The guard of one wait for a state: a display or the program starting, a window appearing or
// painting, a dialog taking the keyboard, a picture the output should show, a thread's answer.
// Alone each of these takes a few seconds at most; a machine busy with other builds and tests
// (on CI, whatever else runs there) can take many times that, and a guard costs nothing while
// the test goes well.
inline constexpr std::chrono::seconds kHangGuard{180};
// The guard of a whole program run inside a test (its start, the steps of a script, its close)
// and of work that takes seconds even alone (an export, a take played out).
inline constexpr std::chrono::seconds kLongHangGuard{360};
// The hang guard, scaled, in milliseconds as Qt's waits take them and in seconds as alarm()
// takes them.
inline int velmHangGuardMs() { return static_cast<int>(velmTestTime(kHangGuard).count()); }
inline unsigned velmHangGuardSeconds() { return static_cast<unsigned>(velmHangGuardMs() / 1000); }
