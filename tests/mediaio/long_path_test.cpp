// Files whose paths are longer than the 259 characters a Windows path holds: Linux sets no such
// limit, so every class of the library that opens a file by name opens them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DShowMovieReader.h"
#include "DShowRenderMovie.h"
#include "DShowRenderSound.h"
#include "clip_maker.h"
#include "w52DX8ShowGrabManager.h"

namespace {

struct LongPaths : ::testing::Test {
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    root = testclip::TempDir("long_path");
    // Three folders of 100 characters, each within the 255 bytes a name may have here.
    dir = root / std::string(100, 'a') / std::string(100, 'b') / std::string(100, 'c');
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(testclip::MakeClip(Path("movie.avi"), {64, 48, 10, 30, "mjpeg"}));
    ASSERT_TRUE(testclip::MakeWave(Path("sound.wav"), 0.5));
  }
  static std::string Path(const char* name) { return (dir / name).string(); }
  static void TearDownTestSuite() { std::filesystem::remove_all(root); }
  static inline std::filesystem::path root, dir;
};

TEST_F(LongPaths, EveryReaderOpensAFileAtAPathOver300Bytes) {
  const std::string movie = Path("movie.avi");
  ASSERT_GT(movie.size(), 300u);

  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(movie.c_str())) << movie;
  EXPECT_EQ(reader.GetVideoFrameCount(), 10);
  EXPECT_NE(reader.GetVideoFrame(9), nullptr);

  Cw52DX8ShowGrabManager grabber;
  EXPECT_EQ(grabber.LoadMediaFile(movie.c_str()), 0);
  EXPECT_FALSE(grabber.IsEmpty());

  CDShowRenderMovie render;
  ASSERT_TRUE(SUCCEEDED(render.CreateInterfaces()));
  EXPECT_EQ(render.SetMediaSource(movie.c_str()), 0);

  CDShowRenderSound sound;
  EXPECT_EQ(sound.LoadFromFile(Path("sound.wav").c_str()), 0);
}

}  // namespace
