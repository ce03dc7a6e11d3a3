// The loader that makes media ready on worker threads: a newer load of a slot supersedes an
// older one, whose result is released and never adopted; a cancel or a suspend leaves nothing
// made behind; suspended loads are made again after the resume. Results are handed over by the
// waits (no event loop runs here), and the workers are held at the loader's gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "velmMediaLoader.h"
#include "wait_until.h"

namespace apptest {
namespace {

std::atomic<int> g_alive{0};

struct Made : velmMediaLoader::Result {
  explicit Made(std::string n, bool deviceLost = false) : name(std::move(n)), lost(deviceLost) { ++g_alive; }
  ~Made() override { --g_alive; }
  bool DeviceWasLost() const override { return lost; }
  std::string name;
  bool lost;
};

// Holds every worker that reaches it until opened, or until its load is stopped.
class Gate {
 public:
  Gate() {
    velmMediaLoader::SetGate([this](const velmMediaLoader::Result& made, std::stop_token stop) {
      std::unique_lock<std::mutex> lock(m_lock);
      m_arrived.push_back(static_cast<const Made&>(made).name);
      m_changed.notify_all();
      m_changed.wait(lock, stop, [this] { return m_open; });
      if (stop.stop_requested()) ++m_stopped;
    });
  }
  ~Gate() {
    Open();
    velmMediaLoader::SetGate(nullptr);
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  // Until n loads wait here (or have passed); false when the hang guard ran out first.
  bool AwaitArrivals(std::size_t n) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_changed.wait_for(lock, velmTestTime(kHangGuard), [&] { return m_arrived.size() >= n; })) return true;
    ADD_FAILURE() << "hang guard: " << m_arrived.size() << " of " << n << " loads reached the gate in "
                  << velmGuardText(kHangGuard);
    return false;
  }
  int Stopped() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stopped;
  }

 private:
  std::mutex m_lock;
  std::condition_variable_any m_changed;
  std::vector<std::string> m_arrived;
  bool m_open = false;
  int m_stopped = 0;
};

class MediaLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApplication();
    g_alive = 0;
    for (const char* name : {"first", "second", "third", "other", "old", "mark", "held", "also held", "queued", "done"})
      made[name] = 0;
  }
  velmMediaLoader::Prepare Making(const std::string& name) {
    return [this, name](std::stop_token) {
      ++made.at(name);
      return std::make_unique<Made>(name);
    };
  }
  // With one worker, once this load is being made every load started before it is finished.
  velmMediaLoader::Prepare Marking(const std::string& name, std::atomic<bool>& reached) {
    return [this, name, &reached](std::stop_token) {
      ++made.at(name);
      reached = true;
      return std::make_unique<Made>(name);
    };
  }
  velmMediaLoader::Adopt Adopting() {
    return [this](int key, std::unique_ptr<velmMediaLoader::Result> result) {
      adopted.push_back(std::to_string(key) + ":" + static_cast<Made&>(*result).name);
    };
  }
  // Each name a load makes, counted by the workers; every name is in before a worker runs.
  std::map<std::string, std::atomic<int>> made;
  std::vector<std::string> adopted;
};

TEST_F(MediaLoaderTest, ANewerLoadOfASlotSupersedesTheOlderWhereverItIs) {
  {
    Gate gate;
    velmMediaLoader loader(2, Adopting());
    // first is held at the gate, second queued behind the other slot's load: both superseded
    loader.Start(7, Making("first"));
    ASSERT_TRUE(gate.AwaitArrivals(1));
    loader.Start(9, Making("other"));
    ASSERT_TRUE(gate.AwaitArrivals(2));
    loader.Start(7, Making("second"));
    loader.Start(7, Making("third"));
    EXPECT_FALSE(loader.IsIdle());
    gate.Open();
    loader.WaitAll();
    std::sort(adopted.begin(), adopted.end());
    EXPECT_EQ((std::vector<std::string>{"7:third", "9:other"}), adopted) << "only the newest load of slot 7 is in";
    EXPECT_TRUE(loader.IsIdle());
  }
  EXPECT_EQ(0, g_alive) << "what the superseded load made is released";
}

TEST_F(MediaLoaderTest, AFinishedResultThatIsSupersededBeforeItIsHandedOverIsReleased) {
  std::atomic<bool> reached{false};
  velmMediaLoader loader(1, Adopting());
  loader.Start(3, Making("old"));
  loader.Start(8, Marking("mark", reached));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return reached.load(); })) << "hang guard: the marking load never ran";
  // old is made and waits for the UI thread
  const int before = g_alive;
  loader.Cancel(3);
  EXPECT_EQ(before - 1, g_alive) << "released by the cancel";
  loader.WaitAll();
  EXPECT_EQ((std::vector<std::string>{"8:mark"}), adopted);
}

TEST_F(MediaLoaderTest, CancellingWithAWaitLeavesNothingMadeEvenFromALoadThatWaits) {
  Gate gate;
  velmMediaLoader loader(2, Adopting());
  loader.Start(1, Making("held"));
  loader.Start(2, Making("also held"));
  ASSERT_TRUE(gate.AwaitArrivals(2));
  loader.CancelAll(true);
  EXPECT_EQ(0, g_alive) << "released before the cancel returns";
  EXPECT_EQ(2, gate.Stopped());
  gate.Open();
  loader.WaitAll();
  EXPECT_TRUE(adopted.empty());
  EXPECT_TRUE(loader.IsIdle());
}

TEST_F(MediaLoaderTest, ASuspendHoldsNothingMadeAndTheLoadsAreMadeAgainAfterTheResume) {
  velmMediaLoader loader(1, Adopting());
  {
    Gate gate;
    loader.Start(4, Making("held"));
    ASSERT_TRUE(gate.AwaitArrivals(1));
    loader.Start(5, Making("queued"));
    loader.Suspend();
    EXPECT_EQ(0, g_alive) << "the running load was stopped and its result released";
    EXPECT_EQ(1, gate.Stopped());
    EXPECT_FALSE(loader.IsIdle()) << "it waits for the resume";
    loader.WaitAll();  // a wait passes over loads held back
    EXPECT_TRUE(adopted.empty());
  }
  loader.Resume();
  loader.WaitAll();
  EXPECT_EQ((std::vector<std::string>{"4:held", "5:queued"}), adopted);
  EXPECT_EQ(2, made["held"]);
  EXPECT_EQ(1, made["queued"]);

  // a finished result not yet handed over is made again too
  std::atomic<bool> reached{false};
  loader.Start(6, Making("done"));
  loader.Start(7, Marking("mark", reached));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return reached.load(); })) << "hang guard: the marking load never ran";
  loader.Suspend();
  EXPECT_EQ(0, g_alive);
  loader.Resume();
  loader.WaitAll();
  EXPECT_EQ((std::vector<std::string>{"4:held", "5:queued", "6:done", "7:mark"}), adopted);
  EXPECT_EQ(2, made["done"]);
  EXPECT_EQ(2, made["mark"]);
}

TEST_F(MediaLoaderTest, ALoadStillGivingUpHoldsUpNoLoadAfterIt) {
  // a preparation in a piece of work that cannot be cut: it ends only when let go
  std::mutex lock;
  std::condition_variable_any letGo;
  bool let = false;
  std::atomic<bool> running{false};
  velmMediaLoader loader(1, Adopting());
  loader.Start(1, [&](std::stop_token) {
    running = true;
    std::unique_lock<std::mutex> hold(lock);
    letGo.wait(hold, [&] { return let; });
    return std::make_unique<Made>("held");
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return running.load(); })) << "hang guard: the load never ran";
  loader.Cancel(1);
  loader.Start(2, Making("queued"));
  const bool madeMeanwhile = testsupport::WaitUntil([&] {
    loader.Deliver();
    return !adopted.empty();
  });
  {
    std::lock_guard<std::mutex> hold(lock);
    let = true;
  }
  letGo.notify_all();
  EXPECT_TRUE(madeMeanwhile) << "hang guard: the next load waited for the cancelled one to end";
  loader.WaitAll();
  EXPECT_EQ((std::vector<std::string>{"2:queued"}), adopted);
  EXPECT_EQ(0, g_alive);
}

TEST_F(MediaLoaderTest, AMediumMadeWhileTheDeviceWasLostIsMadeAgainOnlyAfterTheResume) {
  std::atomic<int> tries{0};
  velmMediaLoader loader(1, Adopting());
  loader.Start(2, [&](std::stop_token) { return std::make_unique<Made>("texture", ++tries == 1); });
  loader.WaitAll();  // returns once the loader holds the load back
  EXPECT_TRUE(adopted.empty());
  EXPECT_EQ(1, tries);
  EXPECT_EQ(0, g_alive);
  EXPECT_FALSE(loader.IsIdle());
  loader.Resume();
  loader.WaitAll();
  EXPECT_EQ((std::vector<std::string>{"2:texture"}), adopted);
  EXPECT_EQ(2, tries);
}

}  // namespace
}  // namespace apptest
