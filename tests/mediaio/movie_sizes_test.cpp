// Movies of the sizes phones, screen recorders and old collections come in, widths that are odd
// or no multiple of 16 or 32 among them, from 4:2:0, 4:2:2 and RGB pictures: every frame the
// reader hands out, by one seek on a fresh reader and in sequence, is FFmpeg's own decode of
// it; and movies written at such sizes read back as FFmpeg reads them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "DShowMakeMovieByVFW32.h"
#include "DShowMovieReader.h"
#include "DShowRenderMovieByVFW32.h"
#include "clip_maker.h"
#include "ffmpeg_cli.h"

namespace {

struct Size {
  int width, height;
};

// Which widths from 160 to 200 a kind of movie is made at: encoders of 4:2:0 and 4:2:2 pictures
// may take even sizes only.
enum class Widths { Every, Even, Odd, Few };

// The widths, then the common sizes of 16:9 movies (but for odd widths alone).
std::vector<Size> Sizes(Widths widths) {
  std::vector<Size> sizes;
  for (int w = 160; w <= 200; ++w) {
    const bool few = w == 162 || w == 174 || w == 180;
    const bool take = widths == Widths::Every || (widths == Widths::Even && w % 2 == 0) ||
                      (widths == Widths::Odd && w % 2 == 1) || (widths == Widths::Few && few);
    if (take) sizes.push_back({w, widths == Widths::Even || widths == Widths::Few ? 142 : 141});
  }
  if (widths != Widths::Odd)
    for (const Size s : {Size{426, 240}, Size{852, 480}, Size{854, 480}, Size{1366, 768}}) sizes.push_back(s);
  return sizes;
}

// The pictures FFmpeg's own decode shows, as top-down BGR24 rows, converted with the reader's
// swscale flags.
std::vector<std::string> FfmpegPictures(const std::string& path, Size size) {
  const std::string raw = testclip::Output("ffmpeg -v error -i '" + path +
                                           "' -map 0:v:0 -fps_mode passthrough -sws_flags bilinear+accurate_rnd "
                                           "-f rawvideo -pix_fmt bgr24 -");
  const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 3;
  std::vector<std::string> pictures;
  for (std::size_t at = 0; at + bytes <= raw.size(); at += bytes) pictures.push_back(raw.substr(at, bytes));
  return pictures;
}

// Where a bottom-up 24-bit DIB differs from a top-down picture, or "" where it is the same.
std::string Difference(const BITMAPINFOHEADER* dib, const std::string& want, Size size) {
  if (!dib) return "no picture";
  if (dib->biWidth != size.width || dib->biHeight != size.height)
    return "a " + std::to_string(dib->biWidth) + "x" + std::to_string(dib->biHeight) + " picture";
  const int stride = (size.width * 3 + 3) & ~3;
  const BYTE* bits = reinterpret_cast<const BYTE*>(dib) + dib->biSize;
  for (int y = 0; y < size.height; ++y) {
    const BYTE* got = bits + static_cast<std::size_t>(size.height - 1 - y) * stride;
    const auto* row = reinterpret_cast<const BYTE*>(want.data()) + static_cast<std::size_t>(y) * size.width * 3;
    for (int x = 0; x < size.width * 3; ++x)
      if (std::abs(got[x] - row[x]) > 1)
        return "pixel " + std::to_string(x / 3) + "," + std::to_string(y) + " byte " + std::to_string(x % 3) + " is " +
               std::to_string(got[x]) + ", FFmpeg's " + std::to_string(row[x]);
  }
  return "";
}

struct SizeKind {
  const char* name;
  const char* ext;
  const char* encode;
  Widths widths;
};

// 4:2:0 at even widths from H.264 (and a few from Xvid in AVI), at odd ones from FFV1.
const SizeKind kKinds[] = {
    {"H264Yuv420", ".mp4", "-c:v libx264 -pix_fmt yuv420p", Widths::Even},
    {"XvidYuv420", ".avi", "-c:v mpeg4 -vtag XVID -q:v 3", Widths::Few},
    {"Ffv1Yuv420", ".mkv", "-c:v ffv1 -pix_fmt yuv420p", Widths::Odd},
    {"H264Yuv422", ".mp4", "-c:v libx264 -pix_fmt yuv422p", Widths::Even},
    {"RawBgr24", ".avi", "-c:v rawvideo -pix_fmt bgr24", Widths::Every},
};

struct SizeClip {
  SizeKind kind;
  Size size;
};

void PrintTo(const SizeClip& c, std::ostream* os) { *os << c.kind.name << " " << c.size.width << "x" << c.size.height; }

std::vector<SizeClip> Clips() {
  std::vector<SizeClip> clips;
  for (const SizeKind& k : kKinds)
    for (const Size s : Sizes(k.widths)) clips.push_back({k, s});
  return clips;
}

struct MovieSizes : ::testing::TestWithParam<SizeClip> {
  static void SetUpTestSuite() { dir = testclip::TempDir("sizes"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;
};

TEST_P(MovieSizes, EveryFrameIsFfmpegsPicture) {
  constexpr int kFrames = 5;
  const SizeClip& c = GetParam();
  const std::string size = std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
  const std::string path = (dir / (std::string(c.kind.name) + "_" + size + c.kind.ext)).string();
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=25,format=rgb24 -frames:v " +
                           std::to_string(kFrames) + " " + c.kind.encode + " '" + path + "'";
  if (!testclip::RunQuietly(make)) {
    if (!testclip::HaveTools()) GTEST_SKIP() << "the ffmpeg and ffprobe programs are not installed";
    FAIL() << make;
  }
  const std::vector<std::string> want = FfmpegPictures(path, c.size);
  ASSERT_EQ(want.size(), static_cast<std::size_t>(kFrames)) << path;
  for (int f = 1; f < kFrames; ++f) ASSERT_NE(want[f], want[f - 1]) << "the frames must differ to be told apart";

  // Each frame asked for first on a fresh reader; from the first, every frame in sequence.
  for (const int first : {0, kFrames / 2, kFrames - 1}) {
    CDShowMovieReader reader;
    ASSERT_TRUE(reader.Init(path.c_str())) << path;
    EXPECT_EQ(reader.GetVideoFrameCount(), kFrames);
    EXPECT_EQ(Difference(reader.GetVideoFrame(first), want[first], c.size), "") << "one seek, frame " << first;
    for (int f = first + 1; first == 0 && f < kFrames; ++f)
      EXPECT_EQ(Difference(reader.GetVideoFrame(f), want[f], c.size), "") << "in sequence, frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, MovieSizes, ::testing::ValuesIn(Clips()),
                         [](const ::testing::TestParamInfo<SizeClip>& info) {
                           return std::string(info.param.kind.name) + "_" + std::to_string(info.param.size.width) +
                                  "x" + std::to_string(info.param.size.height);
                         });

// A bottom-up frame whose rows differ from end to end and from frame to frame, smooth enough
// for the lossy compressors.
std::vector<BYTE> Picture(Size size, int frame) {
  const int stride = (size.width * 3 + 3) & ~3;
  std::vector<BYTE> bits(static_cast<std::size_t>(stride) * size.height);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      BYTE* p = &bits[static_cast<std::size_t>(y) * stride + x * 3];
      p[0] = static_cast<BYTE>(x * 255 / size.width);
      p[1] = static_cast<BYTE>(y * 255 / size.height);
      p[2] = static_cast<BYTE>(40 + frame * 60);
    }
  return bits;
}

// Every compressor at sizes whose rows are no multiple of the vector steps: what it writes is
// what FFmpeg decodes, and the movie reads back as FFmpeg reads it.
struct Compressor {
  AVICompressorInfo info;
};

void PrintTo(const Compressor& c, std::ostream* os) { *os << c.info.name; }

std::vector<Compressor> Compressors() {
  std::vector<Compressor> all;
  for (const AVICompressorInfo& c : AVIGetCompressors()) all.push_back({c});
  return all;
}

struct MovieWriterSizes : ::testing::TestWithParam<Compressor> {
  void TearDown() override { SetAVISaveOptionsHook({}); }
};

TEST_P(MovieWriterSizes, WhatIsWrittenReadsBack) {
  const AVICompressorInfo& c = GetParam().info;
  SetAVISaveOptionsHook([&](HWND, UINT, AVICOMPRESSOPTIONS* o) {
    o->fccHandler = c.fccHandler;
    return TRUE;
  });
  const auto dir = testclip::TempDir("writer_sizes");
  const std::string path = (dir / "sized.avi").string();
  constexpr int kFrames = 3;
  for (const Size size : {Size{161, 141}, Size{162, 142}, Size{174, 142}, Size{426, 240}, Size{854, 480},
                          Size{1366, 768}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    {
      CDShowMakeMovieByVFW32 writer;
      // An encoder of 4:2:0 pictures may take even sizes only, and says so.
      if (!writer.CreateFileA(path.c_str(), size.width, size.height, nullptr)) {
        EXPECT_TRUE(size.width % 2 == 1 || size.height % 2 == 1);
        continue;
      }
      for (int f = 0; f < kFrames; ++f) {
        std::vector<BYTE> bits = Picture(size, f);
        ASSERT_EQ(writer.WriteStream(reinterpret_cast<DWORD*>(bits.data())), 0) << f;
      }
      ASSERT_TRUE(writer.Close());
    }
    const std::vector<std::string> want = FfmpegPictures(path, size);
    if (want.empty() && !testclip::HaveTools()) GTEST_SKIP() << "the ffmpeg and ffprobe programs are not installed";
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kFrames));
    CDShowRenderMovieByVFW32 reader;
    ASSERT_TRUE(reader.OpenFile(path.c_str()));
    const int stride = (size.width * 3 + 3) & ~3;
    for (int f = 0; f < kFrames; ++f) {
      // FFmpeg sees the picture written, as near as the compressor keeps it.
      const std::vector<BYTE> written = Picture(size, f);
      long long off = 0;
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width * 3; ++x)
          off += std::abs(written[static_cast<std::size_t>(size.height - 1 - y) * stride + x] -
                          static_cast<BYTE>(want[f][static_cast<std::size_t>(y) * size.width * 3 + x]));
      EXPECT_LT(static_cast<double>(off) / (size.width * size.height * 3), 4.0) << "frame " << f;
      EXPECT_EQ(Difference(reader.GetAVIFrame(static_cast<DWORD>(f)), want[f], size), "") << "frame " << f;
    }
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Compressors, MovieWriterSizes, ::testing::ValuesIn(Compressors()),
                         [](const ::testing::TestParamInfo<Compressor>& info) {
                           std::string name;
                           for (int i = 0; i < 4; ++i) {
                             const char ch = static_cast<char>(info.param.info.fccHandler >> (8 * i));
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

}  // namespace
