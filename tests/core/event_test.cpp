/*
 * Checks the events a CQelEventManager hands out. A started event's value grows with elapsed time
 * over its life, stays at 1 while it is still alive, then goes idle. IsDead reports the end once,
 * a tiny life is clamped, SetLife stops a run, and FreeEvent skips null and other managers'
 * events.
 */
#include "QelEventManager.h"

#include <gtest/gtest.h>

TEST(Event, RunsFromZeroToOneThenIdlesWithEndedOnce) {
  CQelEventManager events;
  CQelEvent* e = events.NewEvent(1.0f);
  EXPECT_FALSE(e->IsAlive());
  events.Update(0.5f);  // idle events stay put
  EXPECT_EQ(e->GetValue(), 0.0f);
  e->Start(3.0f);
  events.Update(0.25f);
  EXPECT_FLOAT_EQ(e->GetValue(), 0.25f);
  events.Update(0.75f);  // exactly 1 keeps running
  EXPECT_EQ(e->GetValue(), 1.0f);
  EXPECT_TRUE(e->IsAlive());
  EXPECT_FALSE(e->IsDead());
  events.Update(0.01f);
  EXPECT_FALSE(e->IsAlive());
  EXPECT_EQ(e->GetValue(), 1.0f);
  EXPECT_TRUE(e->IsDead());
  // IsDead reads true only on the first call after the end; this second call reads false.
  EXPECT_FALSE(e->IsDead());
  events.Update(1.0f);
  EXPECT_EQ(e->GetValue(), 1.0f);
}

TEST(Event, TinyLifeIsClampedAndSetLifeStopsARun) {
  CQelEventManager events;
  CQelEvent* e = events.NewEvent(0.0f);
  e->Start(0.0f);
  events.Update(0.02f);
  EXPECT_EQ(e->GetValue(), 1.0f);
  EXPECT_TRUE(e->IsDead());
  e->Start(0.0f);
  events.Update(0.005f);
  // Life 0 was clamped: 0.005 s reading 0.5 means the run lasts 0.01 s, which is why 0.02 s above
  // finished it.
  EXPECT_FLOAT_EQ(e->GetValue(), 0.5f);
  e->SetLife(2.0f);
  EXPECT_FALSE(e->IsAlive());
  EXPECT_EQ(e->GetValue(), 0.0f);
}

TEST(Event, FreeIgnoresNullAndForeignEvents) {
  CQelEventManager a;
  CQelEventManager b;
  CQelEvent* mine = a.NewEvent(1.0f);
  a.FreeEvent(nullptr);
  b.FreeEvent(mine);  // not b's: left alone
  mine->Start(0.0f);
  a.Update(0.5f);
  EXPECT_FLOAT_EQ(mine->GetValue(), 0.5f);
  a.FreeEvent(mine);
}
