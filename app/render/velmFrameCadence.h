// The render thread's turns, a fixed period apart counted from the start of each turn, so the
// output keeps its rate whatever a frame costs below the period.
#pragma once

#include <chrono>

class velmFrameCadence {
 public:
  using Clock = std::chrono::steady_clock;

  explicit velmFrameCadence(Clock::duration period) : m_period(period) {}

  // The first turn starts now.
  void Start() { m_due = Clock::now(); }
  // Sleeps until the next turn is due. A turn that overran its period starts the next one at
  // once and the schedule goes on from there: late frames are not made up for with a burst.
  void WaitNextTurn();

  Clock::duration Period() const { return m_period; }

  // When the turn after the one due at `due` starts, seen at `now`.
  static Clock::time_point NextDue(Clock::time_point due, Clock::time_point now, Clock::duration period) {
    return due + period > now ? due + period : now;
  }

 private:
  Clock::duration m_period;
  Clock::time_point m_due{};
};
