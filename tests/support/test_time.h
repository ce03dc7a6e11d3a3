// One time factor for every deadline in the tests. A slow build (a sanitizer) or a loaded
// machine makes the program slower, never wrong: VELMORA_TIME_FACTOR (default 1) stretches each
// deadline so a check still waits for its state instead of giving up. Only deadlines scale;
// a wait ends as soon as its state is reached.
#pragma once

#include <chrono>
#include <cstdlib>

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
