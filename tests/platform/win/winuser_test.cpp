/*
 * Checks MulDiv against a table: a*b/c is rounded to nearest with halves going away from zero for
 * any mix of signs, and the result is -1 when c is zero or the result does not fit in an int.
 */
#include "win/winuser.h"

#include <gtest/gtest.h>

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesZeroDivisor) {
  struct Case { int a, b, c, want; };
  const Case cases[] = {
      {10, 96, 72, 13},   // 13.33
      {9, 96, 72, 12},    // 12.0
      {3, 1, 2, 2},       // 1.5 rounds up
      {-3, 1, 2, -2},     // -1.5 rounds away from zero
      {3, -1, 2, -2},
      {3, 1, -2, -2},
      {-3, -1, -2, -2},
      {5, 7, 0, -1},
      {0x40000000, 4, 2, -1},  // result beyond 32 bits
  };
  for (const auto& t : cases) EXPECT_EQ(MulDiv(t.a, t.b, t.c), t.want) << t.a << "*" << t.b << "/" << t.c;
}
