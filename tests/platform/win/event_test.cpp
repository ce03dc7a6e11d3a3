/*
 * Checks the event emulation against Windows behaviour. An auto-reset event is consumed by one
 * successful wait, while a manual-reset event stays signalled until it is reset. A wait on several
 * events returns the lowest signalled index, and a wait-all consumes nothing until every event is
 * set. Waits end on a set from another thread, on a timeout or on a close. Bad handles, names and
 * counts fail with error values.
 */
#include "win/event.h"
#include "test_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

TEST(Event, AutoResetIsConsumedByOneWaitManualResetStays) {
  HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE manualEvent = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(autoEvent, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manualEvent));
  EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(autoEvent));
  EXPECT_TRUE(CloseHandle(manualEvent));
}

TEST(Event, WaitAnyGivesLowestSignalledIndexAndConsumesOnlyIt) {
  HANDLE h[3] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr),
                 CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  SetEvent(h[2]);
  SetEvent(h[1]);
  // Events 1 and 2 are both set. The wait returns index 1 and consumes only that event, so the
  // next wait gives 2 and the one after finds nothing.
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_TIMEOUT);
  // all: nothing is consumed until every one is set
  SetEvent(h[0]);
  SetEvent(h[1]);
  // Event 2 is still unset, so the wait-all times out and events 0 and 1 stay signalled.
  EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(h[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, h, TRUE, 0), WAIT_OBJECT_0);
  // The successful wait-all consumed all three auto-reset events.
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_TIMEOUT);
  for (HANDLE e : h) CloseHandle(e);
}

TEST(Event, WaitEndsOnSetFromAnotherThreadOrOnTimeOut) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(e, 50), WAIT_TIMEOUT);
  // The bound is 45 ms rather than 50 to allow for clock granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
  // the setter starts once this thread is about to wait
  std::promise<void> waiting;
  std::thread setter([e, gate = waiting.get_future()] {
    gate.wait();
    SetEvent(e);
  });
  waiting.set_value();
  // The setter may run before or after this wait begins. An auto-reset event keeps its signal
  // until a wait consumes it, so the INFINITE wait returns in both orders.
  EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(e);
}

TEST(Event, BadHandlesAndNamesFailInsteadOfCrashing) {
  // A request for an event with this name returns null rather than a handle.
  EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, "Global\\shared"), nullptr);
  int notAnEvent = 0;
  EXPECT_EQ(WaitForSingleObject(&notAnEvent, 0), WAIT_FAILED);
  EXPECT_FALSE(SetEvent(&notAnEvent));
  EXPECT_FALSE(CloseHandle(&notAnEvent));
  // A wait on zero handles fails instead of timing out at once.
  EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);

  // closing an event that a thread waits on ends that wait
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  DWORD result = 0;
  std::promise<void> waiting;
  std::thread waiter([&] {
    waiting.set_value();
    result = WaitForSingleObject(e, static_cast<DWORD>(velmTestTime(kHangGuard).count()));  // a hang guard
  });
  waiting.get_future().wait();  // closed before or during the wait, it fails either way
  CloseHandle(e);
  waiter.join();
  EXPECT_EQ(result, WAIT_FAILED);
}
