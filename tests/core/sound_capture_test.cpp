#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "QelLogger.h"
#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "fake_capture_backend.h"
#include "sound_test_util.h"
#include "wait_until.h"

using namespace soundtest;
using Clock = std::chrono::steady_clock;

namespace {

class SoundCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{"Line In", "Mic"});
    DSoundSetCaptureBackend(fake);
    engine = std::make_unique<CQelRenderEngine>(dir.path().c_str(), "MSG");
    engine->Initilization(nullptr);
    manager = engine->GetSoundCaptureManager();
  }
  void TearDown() override {
    engine.reset();
    DSoundSetCaptureBackend(nullptr);
  }

  std::string Log() {
    std::ifstream in(dir.path() + "/velmora.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // One notification step of 16-bit mono samples, all of one value.
  void FeedBlock(short value, int blocks = 1) {
    std::vector<short> block(1024 * blocks, value);
    for (int b = 0; b < blocks; ++b) block[1024 * b + 1] = static_cast<short>(value + 1);
    fake->Feed(block.data(), block.size() * sizeof(short));
  }

  // Waits until the render thread's view of the samples starts with value (the worker is on its
  // own thread); false after two seconds.
  bool SamplesBecome(short value) {
    return testsupport::WaitUntil([&] {
      WORD level;
      manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data());
      return samples[0] == value && samples[1] == value + 1 && samples[1023] == value;
    });
  }

  TempDir dir;
  std::shared_ptr<CDSoundFakeCaptureBackend> fake;
  std::unique_ptr<CQelRenderEngine> engine;
  CQelSoundCaptureManager* manager = nullptr;
  std::array<float, 512> spectrum{};
  std::array<short, 1024> samples{};
};

TEST_F(SoundCapture, AdaptersListThePrimaryDeviceFirst) {
  CArray<CQelSoundCaptureManager_SoundAdapter*> list;
  ASSERT_EQ(manager->GetEnumAdapter(list), S_OK);
  ASSERT_EQ(list.GetSize(), 3);
  EXPECT_EQ(list[0]->m_pGuid, nullptr);
  EXPECT_STREQ(list[1]->m_strDescription, "Line In");
  EXPECT_STREQ(list[2]->m_strDescription, "Mic");
  ASSERT_NE(list[2]->m_pGuid, nullptr);
  const GUID mic = *list[2]->m_pGuid;
  ASSERT_EQ(manager->GetEnumAdapter(list), S_OK);  // emptied and filled again
  EXPECT_EQ(list.GetSize(), 3);

  // the chosen adapter's GUID opens that device, in the format the manager always uses
  ASSERT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), list[2]->m_pGuid), S_OK);
  EXPECT_TRUE(*list[2]->m_pGuid == mic);
  const WAVEFORMATEX f = fake->GetLastFormat();
  EXPECT_EQ(f.nSamplesPerSec, 44100u);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(fake->GetOpenStreamCount(), 1);  // the trial buffers of the format scan are gone
}

TEST_F(SoundCapture, InitializationFailuresAreLoggedAndLeaveSilence) {
  fake->SetOpenResult(DSERR_ALLOCATED);
  EXPECT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), DSERR_ALLOCATED);
  EXPECT_NE(Log().find("Failed : QelSoundCaptureManager::SetBufferFormats."), std::string::npos);
  EXPECT_EQ(manager->CaptureStart(), S_OK);  // no buffer: nothing to start
  EXPECT_FALSE(manager->IsThreadLoop());

  DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{}));
  EXPECT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), DSERR_NODRIVER);
  EXPECT_NE(Log().find("Failed : DirectSoundCaptureCreate."), std::string::npos);
  samples.fill(1);
  spectrum.fill(1.0f);
  WORD level = 9;
  EXPECT_EQ(manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data()), S_OK);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(samples[0], 0);
  EXPECT_EQ(spectrum[100], 0.0f);
  EXPECT_EQ(manager->GetCaptureData(), S_OK);
  EXPECT_EQ(manager->CaptureStop(), S_OK);
}

TEST_F(SoundCapture, WorkerCopiesEachNotifiedBlockRoundTheRing) {
  ASSERT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), S_OK);
  ASSERT_EQ(manager->CaptureStart(), S_OK);
  EXPECT_TRUE(manager->IsThreadLoop());
  EXPECT_EQ(fake->GetStartedStreamCount(), 1);
  // 20 blocks pass the 16 notification positions of the ring and wrap round it
  for (short b = 1; b <= 20; ++b) {
    FeedBlock(static_cast<short>(100 * b));
    ASSERT_TRUE(SamplesBecome(static_cast<short>(100 * b))) << "block " << b;
  }
  EXPECT_EQ(manager->CaptureStop(), S_OK);
  EXPECT_FALSE(manager->IsThreadLoop());
  EXPECT_EQ(fake->GetStartedStreamCount(), 0);
}

TEST_F(SoundCapture, ExportWithoutASoundTrackHearsSilenceNotTheLastLiveBlock) {
  ASSERT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), S_OK);
  engine->SetOutputType(1, nullptr);
  ASSERT_EQ(manager->CaptureStart(), S_OK);
  FeedBlock(900);
  ASSERT_EQ(manager->GetCaptureData(), S_OK);
  WORD level;
  manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data());
  ASSERT_EQ(samples[0], 900);  // the last block heard live
  engine->SetOutputType(1, nullptr);  // an export starts without a track
  manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data());
  EXPECT_EQ(samples[0], 0);
  EXPECT_EQ(level, 0);
  engine->SetOutputType(0, nullptr);
  manager->CaptureStop();
}

TEST_F(SoundCapture, ReadingTakesTheOldestBlockSinceTheLastRead) {
  ASSERT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), S_OK);
  // during export the worker leaves the device alone: blocks pile up and are read by hand
  engine->SetOutputType(1, nullptr);
  ASSERT_EQ(manager->CaptureStart(), S_OK);
  FeedBlock(500);
  FeedBlock(600);
  FeedBlock(700);
  ASSERT_EQ(manager->GetCaptureData(), S_OK);
  WORD level;
  manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data());  // no track: capture
  EXPECT_EQ(samples[0], 500);
  FeedBlock(800);
  ASSERT_EQ(manager->GetCaptureData(), S_OK);
  manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data());
  EXPECT_EQ(samples[0], 800);  // 600 and 700 were passed over with 500
  // nothing new: the lock of an empty region fails and the samples stay
  EXPECT_FALSE(SUCCEEDED(manager->GetCaptureData()));
  manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data());
  EXPECT_EQ(samples[0], 800);
  engine->SetOutputType(0, nullptr);
  manager->CaptureStop();
}

TEST_F(SoundCapture, StoppingWithAndWithoutARunningWorker) {
  ASSERT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), S_OK);
  // without a worker only the buffer stops: no wait for an acknowledgement (a second)
  auto t0 = Clock::now();
  EXPECT_EQ(manager->CaptureStop(), S_OK);
  EXPECT_LT(Clock::now() - t0, velmTestTime(std::chrono::milliseconds(500)));
  EXPECT_FALSE(manager->IsThreadLoop());

  for (int round = 0; round < 2; ++round) {  // a stopped capture starts again
    ASSERT_EQ(manager->CaptureStart(), S_OK);
    ASSERT_EQ(manager->CaptureStart(), S_OK);  // a second start keeps the one worker
    const short value = static_cast<short>(1000 + round);
    FeedBlock(value);
    ASSERT_TRUE(SamplesBecome(value));
    t0 = Clock::now();
    EXPECT_EQ(manager->CaptureStop(), S_OK);
    EXPECT_LT(Clock::now() - t0, velmTestTime(std::chrono::milliseconds(1500)));
    EXPECT_FALSE(manager->IsThreadLoop());
    EXPECT_EQ(fake->GetStartedStreamCount(), 0);
  }
  EXPECT_EQ(manager->CaptureStop(), S_OK);  // twice is harmless

  // a worker still running when the engine goes is stopped, not left on freed memory
  ASSERT_EQ(manager->CaptureStart(), S_OK);
  engine.reset();
  EXPECT_EQ(fake->GetOpenStreamCount(), 0);
}

TEST_F(SoundCapture, InitializationAgainWhileCapturingReplacesTheBuffer) {
  ASSERT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), S_OK);
  ASSERT_EQ(manager->CaptureStart(), S_OK);
  for (int i = 0; i < 5; ++i) {
    FeedBlock(static_cast<short>(i));
    ASSERT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), S_OK);
  }
  ASSERT_EQ(manager->CaptureStart(), S_OK);
  FeedBlock(4242);
  EXPECT_TRUE(SamplesBecome(4242));
  EXPECT_EQ(fake->GetOpenStreamCount(), 1);
  manager->CaptureStop();
}

// SDL's dummy driver: a default capture device that delivers silence in real time.
TEST(SoundCaptureSdl, DummyDriverRunsTheWorker) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  DSoundSetCaptureBackend(nullptr);
  TempDir dir;
  CQelRenderEngine engine(dir.path().c_str(), "MSG");
  engine.Initilization(nullptr);
  CQelSoundCaptureManager* manager = engine.GetSoundCaptureManager();
  CArray<CQelSoundCaptureManager_SoundAdapter*> list;
  ASSERT_EQ(manager->GetEnumAdapter(list), S_OK);
  if (list.GetSize() == 0) GTEST_SKIP() << "SDL has no capture device under this driver";
  ASSERT_EQ(manager->Initialization(&engine, engine.GetLogger(), list[list.GetSize() - 1]->m_pGuid), S_OK);
  ASSERT_EQ(manager->CaptureStart(), S_OK);
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    engine.FrameMoveSound(0.05f * i, 0.05f);
  }
  EXPECT_EQ(engine.GetSoundCurrentLevel(), 0);
  EXPECT_EQ(manager->CaptureStop(), S_OK);
  EXPECT_FALSE(manager->IsThreadLoop());
}

}  // namespace
