/*
 * Paces the render thread: each turn is due one period after the last, or immediately if late.
 */
#include "velmFrameCadence.h"

#include <thread>

void velmFrameCadence::WaitNextTurn() {
  const Clock::time_point now = Clock::now();
  m_due = NextDue(m_due, now, m_period);
  // An overrun turn only yields, so the next starts at once.
  if (m_due == now)
    std::this_thread::yield();
  else
    std::this_thread::sleep_until(m_due);
}
