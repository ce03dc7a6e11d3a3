/*
 * Tests CDShowMovieReader on small AVI clips that the clip maker writes into a temporary folder
 * once per suite. Each test opens a clip with Init and checks the frame count, the timing, the
 * size, or the pixels of the bottom-up 24-bit DIB that GetVideoFrame returns. It also checks that
 * failed or released readers are empty. The pixel checks rely on the clips' pattern: red at the
 * top, blue at the bottom, and green equal to the frame number times 8.
 */
#include <gtest/gtest.h>

#include "DShowMovieReader.h"
#include "clip_maker.h"

namespace {

struct ReaderClips : ::testing::Test {
  static void SetUpTestSuite() { dir = testclip::TempDir("reader"); }
  static std::string Clip(const std::string& name, const testclip::ClipSpec& spec) {
    const std::string path = (dir / name).string();
    // An existing file is reused without comparing specs, so tests that share a name such as
    // frames.avi must pass the same spec.
    if (!std::filesystem::exists(path)) {
      EXPECT_TRUE(testclip::MakeClip(path, spec)) << path;
    }
    return path;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;
};

// Pixel (x, y) of a packed 24-bit bottom-up DIB, y counted from the top of the picture.
testclip::Rgb DibPixel(const BITMAPINFOHEADER* dib, int x, int y) {
  const auto* bits = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
  // Rows are padded to a multiple of 4 bytes: a width of 64 gives 192 bytes, and 721 gives 2163
  // rounded up to 2164.
  const int stride = (dib->biWidth * 3 + 3) & ~3;
  // The DIB stores its rows bottom-up, so y counted from the top maps to row biHeight-1-y. For
  // example, y=2 in a 48-row picture is row 45.
  const uint8_t* p = bits + static_cast<std::size_t>(dib->biHeight - 1 - y) * stride + x * 3;
  // The DIB stores each pixel as blue, green, red, so the bytes are reversed here.
  return {p[2], p[1], p[0]};
}

TEST_F(ReaderClips, CountsFramesAndTimeOfTenSecondMovie) {
  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(Clip("ten.avi", {64, 48, 300, 30, "rawvideo"}).c_str()));
  EXPECT_EQ(reader.GetVideoFrameCount(), 300);
  EXPECT_NEAR(reader.GetTimePerFrame(), 1.0 / 30, 1e-6);
  EXPECT_NEAR(reader.GetTotalSec(), 10.0, 1e-4);
  EXPECT_FALSE(reader.IsEmpty());
}

TEST_F(ReaderClips, ReportsTheSizeTheMovieManagerChecks) {
  // The movie manager accepts at most 720 x 480 from the reader's size.
  struct Case {
    int w, h;
    bool accepted;
  } cases[] = {{720, 480, true}, {721, 480, false}, {720, 481, false}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ".avi";
    CDShowMovieReader reader;
    ASSERT_TRUE(reader.Init(Clip(name, {c.w, c.h, 3, 30, "rawvideo"}).c_str())) << name;
    EXPECT_EQ(reader.GetWidth(), c.w);
    EXPECT_EQ(reader.GetHeight(), c.h);
    EXPECT_EQ(reader.GetWidth() <= 720 && reader.GetHeight() <= 480, c.accepted) << name;
    const BITMAPINFOHEADER* dib = reader.GetVideoFrame(2);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biSizeImage, static_cast<DWORD>(((c.w * 3 + 3) & ~3) * c.h));
  }
}

TEST_F(ReaderClips, FramesComeUprightAndByNumber) {
  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(Clip("frames.avi", {64, 48, 30, 30, "rawvideo"}).c_str()));
  // Frame 3 is read twice and frame 12 comes after 29, so both repeated reads and backward seeks
  // are checked.
  for (LONGLONG frame : {0, 7, 29, 3, 3, 12}) {
    const BITMAPINFOHEADER* dib = reader.GetVideoFrame(frame);
    ASSERT_NE(dib, nullptr) << frame;
    EXPECT_EQ(dib->biWidth, 64);
    EXPECT_EQ(dib->biHeight, 48);  // bottom-up
    EXPECT_EQ(dib->biBitCount, 24);
    const testclip::Rgb top = DibPixel(dib, 5, 2), bottom = DibPixel(dib, 5, 45);
    EXPECT_EQ(top.r, 200) << frame;
    EXPECT_EQ(top.b, 0);
    EXPECT_EQ(bottom.b, 200);
    EXPECT_EQ(top.g, frame * 8) << "frame " << frame;
  }
  // The offset counts from the last frame read, 12, so this gives frame 17 with green 136.
  const BITMAPINFOHEADER* dib = reader.GetVideoFrameRel(5);  // 12 + 5
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(DibPixel(dib, 0, 0).g, 17 * 8);
}

TEST_F(ReaderClips, CompressedMovieIsConvertedToRgb) {
  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(Clip("mjpeg.avi", {64, 48, 10, 25, "mjpeg"}).c_str()));
  EXPECT_EQ(reader.GetVideoFrameCount(), 10);
  EXPECT_NEAR(reader.GetTimePerFrame(), 0.04, 1e-6);
  const BITMAPINFOHEADER* dib = reader.GetVideoFrame(6);
  ASSERT_NE(dib, nullptr);
  const testclip::Rgb top = DibPixel(dib, 20, 5), bottom = DibPixel(dib, 20, 40);
  // MJPEG is lossy, so a tolerance of 12 is allowed; frame 6 should have green 48.
  EXPECT_NEAR(top.r, 200, 12);
  EXPECT_NEAR(top.g, 48, 12);
  EXPECT_NEAR(bottom.b, 200, 12);
}

TEST_F(ReaderClips, LongGroupOfPicturesReadsEveryFrame) {
  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(Clip("gop.avi", {64, 48, 40, 30, "mpeg4", 20}).c_str()));
  std::vector<LONGLONG> order;
  for (LONGLONG f = 0; f < 40; ++f) order.push_back(f);
  for (LONGLONG f : {25, 5, 19, 20}) order.push_back(f);
  for (LONGLONG frame : order) {
    const BITMAPINFOHEADER* dib = reader.GetVideoFrame(frame);
    ASSERT_NE(dib, nullptr) << frame;
    // Adding 4 before dividing by 8 rounds lossy values to the nearest step. For example, frame 33
    // has green 8, which gives (8+4)/8 % 32 = 1, the same as 33 % 32.
    EXPECT_EQ((DibPixel(dib, 10, 10).g + 4) / 8 % 32, frame % 32) << frame;  // the pattern wraps
  }
}

TEST_F(ReaderClips, SoundOnlyAndMissingFilesFail) {
  const std::string wave = (dir / "sound.wav").string();
  ASSERT_TRUE(testclip::MakeWave(wave, 0.5));
  CDShowMovieReader sound;
  EXPECT_FALSE(sound.Init(wave.c_str()));
  CDShowMovieReader missing;
  EXPECT_FALSE(missing.Init((dir / "none.avi").string().c_str()));
  // A failed Init leaves the reader empty, and frame requests return null.
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_EQ(missing.GetVideoFrame(0), nullptr);
}

TEST_F(ReaderClips, ReleaseEmptiesTheReader) {
  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(Clip("frames.avi", {64, 48, 30, 30, "rawvideo"}).c_str()));
  reader.Release();
  EXPECT_TRUE(reader.IsEmpty());
  EXPECT_EQ(reader.GetVideoFrame(1), nullptr);
}

}  // namespace
