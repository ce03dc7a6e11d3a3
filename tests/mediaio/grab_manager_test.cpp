#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "clip_maker.h"
#include "w52DX8ShowGrabManager.h"
#include "wait_until.h"

namespace {

struct GrabClips : ::testing::Test {
  static void SetUpTestSuite() {
    dir = testclip::TempDir("grab");
    ASSERT_TRUE(testclip::MakeClip(Path("a.avi"), {64, 48, 30, 30, "rawvideo"}));
    ASSERT_TRUE(testclip::MakeClip(Path("b.avi"), {32, 24, 10, 30, "rawvideo"}));
    ASSERT_TRUE(testclip::MakeClip(Path("qvga.avi"), {320, 240, 3, 30, "mjpeg"}));
    ASSERT_TRUE(testclip::MakeWave(Path("sound.wav"), 0.5));
    ASSERT_TRUE(testclip::MakeClip(Path("gop.avi"), {64, 48, 60, 30, "mpeg4", 30}));
  }
  static std::string Path(const char* name) { return (dir / name).string(); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;
};

// Waits (bounded) until the grab information holds a frame.
bool WaitForFrame(Cw52DX8ShowSimpleGrabInformation* info) {
  return testsupport::WaitUntil([info] { return info->m_dSampleTime >= 0; });
}

// Green of the top-left pixel of the grabbed bottom-up RGB24 frame: the frame number * 8.
int GrabbedFrameNumber(Cw52DX8ShowSimpleGrabInformation* info) {
  info->Lock();
  const int stride = (info->m_BitmapInfoHeader.biWidth * 3 + 3) & ~3;
  const BYTE* top = info->m_pBuffer + static_cast<std::size_t>(info->m_BitmapInfoHeader.biHeight - 1) * stride;
  const int green = top[1];
  info->Unlock();
  return ((green + 4) / 8) % 32;  // the pattern wraps after 32 frames
}

TEST_F(GrabClips, OnePathIsOpenedOnceAndSelectedAfterwards) {
  Cw52DX8ShowGrabManager manager;
  EXPECT_TRUE(manager.IsEmpty());
  EXPECT_EQ(manager.GetGrabInformation(), nullptr);
  ASSERT_EQ(manager.LoadMediaFile(Path("a.avi").c_str()), 0);
  Cw52DX8ShowGrabManagerCache* first = manager.GetCurrentCache();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(manager.LoadMediaFile(Path("b.avi").c_str()), 0);
  EXPECT_NE(manager.GetCurrentCache(), first);
  ASSERT_EQ(manager.LoadMediaFile(Path("a.avi").c_str()), 0);
  EXPECT_EQ(manager.GetCurrentCache(), first);
  EXPECT_EQ(manager.m_mapCache.GetCount(), 2);
  EXPECT_FALSE(manager.IsEmpty());
  manager.Release();
  EXPECT_TRUE(manager.IsEmpty());
  EXPECT_EQ(manager.m_mapCache.GetCount(), 0);
}

TEST_F(GrabClips, FilesWithoutVideoLeaveNoCache) {
  Cw52DX8ShowGrabManager manager;
  ASSERT_EQ(manager.LoadMediaFile(Path("a.avi").c_str()), 0);
  EXPECT_TRUE(FAILED(manager.LoadMediaFile(Path("sound.wav").c_str())));
  EXPECT_EQ(manager.GetCurrentCache(), nullptr);
  EXPECT_TRUE(FAILED(manager.LoadMediaFile(Path("missing.avi").c_str())));
  EXPECT_EQ(manager.m_mapCache.GetCount(), 1);
  // Forwarded calls without a current cache do nothing.
  EXPECT_EQ(manager.ForceRun(), 0);
  EXPECT_EQ(manager.SetTimePosition(0), 0);
}

TEST_F(GrabClips, InformationDescribesTheFrameBeforeAnyArrives) {
  Cw52DX8ShowGrabManager manager;
  ASSERT_EQ(manager.LoadMediaFile(Path("qvga.avi").c_str()), 0);
  Cw52DX8ShowSimpleGrabInformation* info = manager.GetGrabInformation();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_dSampleTime, -1.0);
  EXPECT_EQ(info->m_BitmapInfoHeader.biWidth, 320);
  EXPECT_EQ(info->m_BitmapInfoHeader.biHeight, 240);
  EXPECT_EQ(info->m_BitmapInfoHeader.biBitCount, 24);
  EXPECT_EQ(info->m_BitmapInfoHeader.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(info->m_BitmapInfoHeader.biSizeImage, 230400u);
  EXPECT_EQ(info->m_lBufferSize, 230400);
  EXPECT_EQ(info->m_rtTimePerFrame, 333333);
  EXPECT_EQ(info->m_rtDuration, 1000000);
}

TEST_F(GrabClips, SingleFrameAtAPositionArrivesWithItsPixels) {
  Cw52DX8ShowGrabManager manager;
  ASSERT_EQ(manager.LoadMediaFile(Path("a.avi").c_str()), 0);
  Cw52DX8ShowSimpleGrabInformation* info = manager.GetGrabInformation();
  // As the movie layer fetches a frame: seek start and stop to it, run, wait.
  for (int frame : {12, 3, 25}) {
    info->m_dSampleTime = -1.0;
    ASSERT_EQ(manager.SetSETimePosition(frame * 10000000LL / 30 + 1), 0);
    ASSERT_EQ(manager.ForceRun(), 0);
    ASSERT_TRUE(WaitForFrame(info)) << frame;
    EXPECT_EQ(GrabbedFrameNumber(info), frame);
    EXPECT_EQ(info->m_lBytesUsed, info->m_lBufferSize);
    // Bottom-up: the buffer's last row is the red top of the picture.
    const int stride = (64 * 3 + 3) & ~3;
    EXPECT_EQ(info->m_pBuffer[47 * stride + 2], 200);
    EXPECT_EQ(info->m_pBuffer[0], 200);  // blue at the bottom
  }
  EXPECT_EQ(manager.ChangeMediaControlState(Stopped), 0);
}

TEST_F(GrabClips, StepsThroughALongGroupOfPicturesFrameByFrame) {
  Cw52DX8ShowGrabManager manager;
  ASSERT_EQ(manager.LoadMediaFile(Path("gop.avi").c_str()), 0);
  Cw52DX8ShowSimpleGrabInformation* info = manager.GetGrabInformation();
  // Forwards a frame at a time, the same frame twice, then back across a key frame.
  std::vector<int> frames;
  for (int f = 0; f < 60; ++f) frames.push_back(f);
  for (int f : {59, 59, 31, 29, 30, 2, 45}) frames.push_back(f);
  for (int frame : frames) {
    info->m_dSampleTime = -1.0;
    ASSERT_EQ(manager.SetSETimePosition(frame * 10000000LL / 30 + 1), 0);
    ASSERT_EQ(manager.ForceRun(), 0);
    ASSERT_TRUE(WaitForFrame(info)) << frame;
    EXPECT_EQ(GrabbedFrameNumber(info), frame % 32);
  }
  manager.ChangeMediaControlState(Stopped);
}

// The movie layer steps its movie this way every frame of a show and reads no graph events: what
// each step's end leaves in the graph must not pile up.
TEST_F(GrabClips, AMovieShownFrameByFrameLeavesNoEventsBehind) {
  Cw52DX8ShowGrabManager manager;
  ASSERT_EQ(manager.LoadMediaFile(Path("a.avi").c_str()), 0);
  Cw52DX8ShowGrabManagerCache* cache = manager.GetCurrentCache();
  Cw52DX8ShowSimpleGrabInformation* info = manager.GetGrabInformation();
  for (int step = 0; step < 90; ++step) {
    info->m_dSampleTime = -1.0;
    ASSERT_EQ(manager.SetSETimePosition(step % 30 * 10000000LL / 30 + 1), 0);
    ASSERT_EQ(manager.ForceRun(), 0);
    ASSERT_TRUE(WaitForFrame(info)) << step;
  }
  EXPECT_LE(DShowQueuedGraphEvents(cache->m_pMediaEvent), 1u);
  // A reader of the events still gets the end of the step it waits for.
  info->m_dSampleTime = -1.0;
  ASSERT_EQ(manager.SetSETimePosition(7 * 10000000LL / 30 + 1), 0);
  EXPECT_EQ(cache->WaitComplete(static_cast<LONG>(velmTestTime(kHangGuard).count())), 0);
  EXPECT_EQ(GrabbedFrameNumber(info), 7);
  EXPECT_EQ(manager.ChangeMediaControlState(Stopped), 0);
}

TEST_F(GrabClips, PlaybackLoopsThroughCheckMovieStatus) {
  Cw52DX8ShowGrabManager manager;
  ASSERT_EQ(manager.LoadMediaFile(Path("b.avi").c_str()), 0);  // 10 frames: a third of a second
  Cw52DX8ShowGrabManagerCache* cache = manager.GetCurrentCache();
  Cw52DX8ShowSimpleGrabInformation* info = manager.GetGrabInformation();
  ASSERT_EQ(manager.ChangeMediaControlState(Running), 0);
  int loops = 0;
  int last = -1;
  const auto until = std::chrono::steady_clock::now() + velmTestTime(kHangGuard);
  while (loops < 2 && std::chrono::steady_clock::now() < until) {
    EXPECT_EQ(cache->CheckMovieStatus(), 0);
    if (info->m_dSampleTime >= 0) {
      const int frame = GrabbedFrameNumber(info);
      if (frame < last) ++loops;
      last = frame;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(manager.ChangeMediaControlState(Stopped), 0);
}

TEST_F(GrabClips, WaitCompleteSeesTheEndOfTheMovie) {
  Cw52DX8ShowGrabManagerCache cache;
  EXPECT_EQ(cache.WaitComplete(10), E_FAIL);  // nothing loaded
  EXPECT_EQ(cache.CheckMovieStatus(), E_FAIL);
  ASSERT_EQ(cache.LoadMediaFile(Path("b.avi").c_str(), 0), 0);
  EXPECT_EQ(cache.WaitComplete(20), E_FAIL);  // stopped: no event
  ASSERT_EQ(cache.ForceRun(), 0);
  EXPECT_EQ(cache.WaitComplete(3000), 0);
  EXPECT_EQ(cache.ChangeMediaControlState(Running), E_FAIL);  // already running
  EXPECT_EQ(cache.ChangeMediaControlState(Stopped), 0);
}

}  // namespace
