// The movie reader whose open is stopped (the thread's work stop, asked for between the packets
// of the frame index or before the first frame) fails and hands out no frame; the same file then
// opens whole.
#include <gtest/gtest.h>

#include <string>

#include "DShowMovieReader.h"
#include "clip_maker.h"
#include "work_stop_at.h"

namespace {

constexpr int kFrames = 40;

TEST(MovieReaderWorkStop, AStoppedOpenHandsOutNoFrameAndTheFileThenOpensWhole) {
  const auto dir = testclip::TempDir("readerstop");
  const workstop::StopAt cases[] = {{"movie index", kFrames / 2}, {"movie first frame", 1}};
  int n = 0;
  for (const auto& at : cases) {
    SCOPED_TRACE(std::string(at.piece) + " #" + std::to_string(at.nth));
    const std::string path = (dir / ("clip" + std::to_string(n++) + ".mpg")).string();
    ASSERT_TRUE(testclip::MakeClip(path, {64, 48, kFrames, 25, "mpeg2video", 12, 2}));
    CDShowMovieReader stopped;
    bool opened = true;
    EXPECT_EQ(workstop::RunStoppedAt(at, [&] { opened = stopped.Init(path.c_str()); }), at.nth);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(stopped.IsEmpty());
    EXPECT_EQ(stopped.GetVideoFrame(0), nullptr);
    EXPECT_EQ(stopped.GetVideoFrameCount(), 0);

    CDShowMovieReader whole;
    ASSERT_TRUE(whole.Init(path.c_str()));
    EXPECT_EQ(whole.GetVideoFrameCount(), kFrames);
    EXPECT_NE(whole.GetVideoFrame(kFrames - 1), nullptr);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
