// The frame request queue with a scripted player: what is queued, what the idle pass serves and
// in which order, the render thread painting itself, and the bounded wait on a running pass.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DIBCanvas.h"
#include "QelFlashManager.h"
#include "test_time.h"

namespace {

// A player that only counts frames and writes down what it is asked to do. Its paint can be held
// at a gate to keep an idle pass running.
class ScriptedPlayer : public Cw52SWFRender {
 public:
  ScriptedPlayer(std::string name, std::vector<std::string>* log, LONG frames = 100)
      : Cw52SWFRender(nullptr, 1.0f / 24), m_name(std::move(name)), m_log(log) {
    m_lTotalFrames = frames;
  }

  bool Load(const char*) override { return true; }
  void GotoFrame(LONG frame) override {
    m_frame = frame;
    Note("goto " + std::to_string(frame));
  }
  void Forward() override {
    if (m_frame + 1 < m_lTotalFrames) ++m_frame;
    Note("forward");
  }
  void Stop() override { Note("stop"); }
  void Rewind() override {
    m_frame = 0;
    Note("rewind");
  }
  LONG CurrentFrame() override { return m_frame; }
  void SetVariable(const char* name, const char* value) override {
    Note(std::string("set ") + name + "=" + value);
  }
  bool Paint(DIBSurface* dc) override {
    {
      std::unique_lock<std::mutex> lock(m_gateLock);
      m_painting = true;
      m_gateChanged.notify_all();
      m_gateChanged.wait(lock, [this] { return m_gateOpen; });
      m_painting = false;
    }
    if (!dc || !dc->bits) return false;
    dc->bits[0] = static_cast<BYTE>(m_frame);  // the frame shows in the canvas's first byte
    Note("paint " + std::to_string(m_frame));
    return true;
  }

  void CloseGate() {
    std::lock_guard<std::mutex> lock(m_gateLock);
    m_gateOpen = false;
  }
  void OpenGate() {
    std::lock_guard<std::mutex> lock(m_gateLock);
    m_gateOpen = true;
    m_gateChanged.notify_all();
  }
  void WaitUntilPainting() {
    std::unique_lock<std::mutex> lock(m_gateLock);
    m_gateChanged.wait(lock, [this] { return m_painting; });
  }

 private:
  void Note(const std::string& what) {
    if (m_log) m_log->push_back(m_name + " " + what);
  }
  std::string m_name;
  std::vector<std::string>* m_log;
  LONG m_frame = 0;
  std::mutex m_gateLock;
  std::condition_variable m_gateChanged;
  bool m_gateOpen = true;
  bool m_painting = false;
};

using Log = std::vector<std::string>;

class FlashRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(canvasA.Create(8, 4, 32), nullptr);
    ASSERT_NE(canvasB.Create(8, 4, 16), nullptr);
    a.m_pPlayer = &playerA;
    a.m_pCanvas = &canvasA;
    b.m_pPlayer = &playerB;
    b.m_pCanvas = &canvasB;
  }
  Log log;
  ScriptedPlayer playerA{"A", &log};
  ScriptedPlayer playerB{"B", &log};
  CDIBCanvas canvasA, canvasB;
  CQelFlashManager_Request a, b;
  CQelFlashManager manager;
};

}  // namespace

TEST_F(FlashRequestTest, ARewindAskedTwiceIsQueuedOnceAndDoneOnlyWhenPainted) {
  a.m_bDone = true;  // an earlier frame was painted
  manager.RequestFrameRender(&a, 0);
  EXPECT_TRUE(a.m_bPending);
  EXPECT_FALSE(a.m_bDone);
  manager.RequestFrameRender(&a, 0);
  EXPECT_FALSE(a.m_bDone);
  EXPECT_TRUE(log.empty()) << "nothing runs before the idle pass";

  manager.OnIdle();
  EXPECT_EQ(log, (Log{"A goto 0", "A paint 0"}));
  EXPECT_TRUE(a.m_bDone);
  EXPECT_FALSE(a.m_bPending);
  EXPECT_EQ(a.m_lCurrentFrame, 0);

  log.clear();
  manager.OnIdle();
  EXPECT_TRUE(log.empty()) << "the queue is empty after a pass";
}

TEST_F(FlashRequestTest, AnAdvanceStepsThePlayerAndReportsItsFrame) {
  manager.RequestFrameRender(&a, -3);
  EXPECT_EQ(a.m_lStep, -3);
  manager.OnIdle();
  EXPECT_EQ(log, (Log{"A forward", "A forward", "A forward", "A paint 3"}));
  EXPECT_EQ(a.m_lCurrentFrame, 3);
  EXPECT_EQ(canvasA.GetBits()[0], 3);
  EXPECT_TRUE(a.m_bDone);
}

TEST_F(FlashRequestTest, AnAdvanceAskedAgainIsServedOnceWithTheNewestStep) {
  manager.RequestFrameRender(&a, -2);
  manager.RequestFrameRender(&a, -5);
  manager.OnIdle();
  EXPECT_EQ(log, (Log{"A forward", "A forward", "A forward", "A forward", "A forward", "A paint 5"}));
  EXPECT_EQ(a.m_lCurrentFrame, 5);
}

TEST_F(FlashRequestTest, ARewindAfterAQueuedAdvanceReplacesIt) {
  manager.RequestFrameRender(&a, -4);
  manager.OnIdle();
  log.clear();
  manager.RequestFrameRender(&a, -2);
  manager.RequestFrameRender(&a, 0);
  EXPECT_FALSE(a.m_bDone);
  manager.OnIdle();
  EXPECT_EQ(log, (Log{"A goto 0", "A paint 0"}));
  EXPECT_EQ(a.m_lCurrentFrame, 0);
  EXPECT_TRUE(a.m_bDone);
}

TEST_F(FlashRequestTest, TheNewestRequestIsServedFirst) {
  manager.RequestFrameRender(&a, -1);
  manager.RequestFrameRender(&b, 0);
  manager.OnIdle();
  EXPECT_EQ(log, (Log{"B goto 0", "B paint 0", "A forward", "A paint 1"}));
  EXPECT_TRUE(a.m_bDone);
  EXPECT_TRUE(b.m_bDone);
}

TEST_F(FlashRequestTest, ARequestWithoutAPlayerIsDropped) {
  a.m_pPlayer = nullptr;
  manager.RequestFrameRender(&a, -1);
  manager.OnIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(a.m_bPending);
  EXPECT_FALSE(a.m_bDone);

  // A layer that forgot its player while the request waited: the same.
  a.m_pPlayer = &playerA;
  manager.RequestFrameRender(&a, 0);
  a.m_pPlayer = nullptr;
  manager.OnIdle();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(a.m_bPending);

  // Without a canvas the player still steps and the request is done.
  a.m_pPlayer = &playerA;
  a.m_pCanvas = nullptr;
  manager.RequestFrameRender(&a, -2);
  manager.OnIdle();
  EXPECT_EQ(log, (Log{"A forward", "A forward"}));
  EXPECT_EQ(a.m_lCurrentFrame, 2);
  EXPECT_TRUE(a.m_bDone);
}

TEST_F(FlashRequestTest, RenderThreadPaintsAtOnceAndQueuesNothing) {
  manager.SetDoRenderThreadSendMessage(true);
  manager.RequestFrameRender(&a, -2);
  EXPECT_EQ(log, (Log{"A forward", "A forward", "A paint 2"}));
  EXPECT_EQ(a.m_lCurrentFrame, 2);
  EXPECT_EQ(canvasA.GetBits()[0], 2);
  manager.RequestFrameRender(&a, 0);
  EXPECT_EQ(a.m_lCurrentFrame, 0);
  EXPECT_FALSE(a.m_bPending);
  EXPECT_FALSE(a.m_bDone);

  // A rewind asked twice is painted twice: nothing waits in a queue.
  manager.RequestFrameRender(&a, 0);
  log.clear();
  manager.OnIdle();
  EXPECT_TRUE(log.empty());

  CQelFlashManager_Request none;
  manager.RequestFrameRender(&none, -1);  // no player: nothing to do
  manager.RequestFrameRender(nullptr, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(FlashRequestTest, GotoRenderDrivesThePlayerInTheThumbnailOrder) {
  manager.GotoRender(canvasA.GetDC(), &playerA, 48);
  canvasA.ReleaseDC();
  EXPECT_EQ(log, (Log{"A set statement=Sample", "A goto 48", "A paint 48", "A stop", "A rewind",
                      "A set statement= "}));
  EXPECT_EQ(playerA.CurrentFrame(), 0);
}

// The idle pass hangs in a paint: the render thread's request waits a bounded time, is queued
// anyway, and is served by the next pass, not by the one that was running.
TEST_F(FlashRequestTest, ARequestDuringAHungIdlePassDoesNotHangTheRenderThread) {
  manager.RequestFrameRender(&a, -1);
  playerA.CloseGate();
  std::thread idle([this] { manager.OnIdle(); });
  playerA.WaitUntilPainting();

  auto render = std::async(std::launch::async, [this] { manager.RequestFrameRender(&b, -2); });
  // A hang guard, not a timing check: the wait is bounded at about a second.
  const bool returned = render.wait_for(velmTestTime(kHangGuard)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the render thread's request never came back";
  if (returned) {
    EXPECT_TRUE(b.m_bPending);
    EXPECT_FALSE(b.m_bDone);
  }

  playerA.OpenGate();
  idle.join();
  if (!returned) render.wait();
  EXPECT_TRUE(a.m_bDone);
  EXPECT_TRUE(b.m_bPending) << "the running pass serves only what was queued when it began";
  EXPECT_FALSE(b.m_bDone);

  manager.OnIdle();
  EXPECT_FALSE(b.m_bPending);
  EXPECT_TRUE(b.m_bDone);
  EXPECT_EQ(b.m_lCurrentFrame, 2);
}

TEST_F(FlashRequestTest, ARequestThatIsNeverServedStaysPendingAndIsSafelyDropped) {
  {
    CQelFlashManager shortLived;
    shortLived.RequestFrameRender(&a, 0);
    shortLived.RequestFrameRender(&a, 0);  // returns at once: the rewind is already queued
    EXPECT_TRUE(a.m_bPending);
    EXPECT_FALSE(a.m_bDone);
  }
  EXPECT_TRUE(log.empty()) << "destroying the manager serves nothing";
}

// Both threads at full speed: every request ends served and the list stays whole.
TEST_F(FlashRequestTest, RequestsAndIdlePassesRunTogether) {
  ScriptedPlayer quietA{"a", nullptr, 1000000}, quietB{"b", nullptr, 1000000};
  a.m_pPlayer = &quietA;
  b.m_pPlayer = &quietB;
  std::atomic<bool> stop{false};
  std::thread idle([&] {
    while (!stop) {
      manager.OnIdle();
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 2000; ++i) {
    manager.RequestFrameRender(&a, -1);
    manager.RequestFrameRender(&b, i % 50 == 0 ? 0 : -1);
  }
  stop = true;
  idle.join();
  manager.OnIdle();
  EXPECT_FALSE(a.m_bPending);
  EXPECT_FALSE(b.m_bPending);
  EXPECT_TRUE(a.m_bDone);
  EXPECT_TRUE(b.m_bDone);
  // An advance asked again before it was served is replaced, never served twice.
  EXPECT_GT(quietA.CurrentFrame(), 0);
  EXPECT_LE(quietA.CurrentFrame(), 2000);
}
