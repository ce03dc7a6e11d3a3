// The render thread's cadence: turns are counted from the start of a frame, so the frame's own
// cost does not lengthen the period; an overrun starts the next turn at once, without a burst.
#include <gtest/gtest.h>

#include <chrono>

#include "velmFrameCadence.h"

namespace {

using namespace std::chrono_literals;
using Clock = velmFrameCadence::Clock;

TEST(FrameCadence, NextTurnIsAPeriodAfterTheStartOfTheLastWhateverTheFrameCost) {
  const Clock::time_point start{1000ms};
  struct Case {
    Clock::duration frameCost;
    Clock::time_point due;
  };
  const Case cases[] = {
      {0ms, start + 25ms},   // nothing rendered: still a turn every period
      {5ms, start + 25ms},   // a light frame and
      {20ms, start + 25ms},  // a heavy one keep the same rate
      {25ms, start + 25ms},  // exactly a period: the next turn is now
      {40ms, start + 40ms},  // an overrun: at once, and the schedule goes on from there
  };
  for (const Case& c : cases)
    EXPECT_EQ(velmFrameCadence::NextDue(start, start + c.frameCost, 25ms), c.due)
        << "frame cost " << std::chrono::duration<double, std::milli>(c.frameCost).count() << " ms";
  // after an overrun the following turns are a period apart again, not crowded to catch up
  Clock::time_point due = velmFrameCadence::NextDue(start, start + 60ms, 25ms);
  due = velmFrameCadence::NextDue(due, due + 3ms, 25ms);
  EXPECT_EQ(due, start + 85ms);
}

}  // namespace
