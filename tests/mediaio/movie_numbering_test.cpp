// Movies made by FFmpeg's command-line tools, among them ones whose pictures the container does
// not time plainly: pictures reordered in AVI (no presentation times), an MP4 cut with an edit
// list, a Matroska file with a varying frame rate. Frame k of the reader is the k-th picture
// FFmpeg's own decode shows (at the nominal rate for the varying one), by one seek on a fresh
// reader and in sequence, and the count is FFmpeg's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "DShowMovieReader.h"
#include "clip_maker.h"
#include "ffmpeg_cli.h"

namespace {

using testclip::HaveTools;
using testclip::Output;
using testclip::RunQuietly;

constexpr int kWidth = 160, kHeight = 120;

// Each picture carries its source frame number as eight bars of 20 pixels, white for a set bit.
std::string Numbered(const std::string& rate) {
  return "nullsrc=s=160x120:r=" + rate + ",geq=lum='16+219*mod(floor(N/pow(2\\,floor(X/20)))\\,2)':cb=128:cr=128";
}

struct ClipKind {
  const char* name;
  const char* ext;
  int frames;
  const char* rate;    // as FFmpeg takes it
  const char* encode;  // the encoder's options, with the sound's after a sine source when any
  const char* filter;  // applied to the numbered source; empty for none
  bool cut;            // copied again from 2.3 s on, which MP4 keeps with an edit list
  bool variableRate;   // frames placed at the nominal rate, as FFmpeg's fps filter places them
};

const char* const kH264 = "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p";
const ClipKind kKinds[] = {
    {"AviH264BFrames", ".avi", 200, "25", "-c:v libx264 -bf 2 -g 50 -pix_fmt yuv420p", "", false, false},
    {"AviMpeg4BFrames", ".avi", 150, "25", "-c:v mpeg4 -bf 2 -g 50 -vtag XVID", "", false, false},
    {"AviMpeg4BFramesDivx", ".avi", 150, "25", "-c:v mpeg4 -bf 2 -g 12 -vtag DX50", "", false, false},
    // The last group opens with its I-picture two frames before the end, shown after a B-picture.
    {"AviMpeg4OpenGroupAtEnd", ".avi", 60, "25", "-c:v mpeg4 -bf 2 -g 12", "", false, false},
    {"Mp4EditList", ".mp4", 200, "25", kH264, "", true, false},
    {"MkvVariableRate", ".mkv", 250, "25", "-c:v libx264 -pix_fmt yuv420p -fps_mode vfr",
     "select='not(eq(mod(n\\,5)\\,4))'", false, true},
    // Kinds whose pictures are timed plainly, and the shortest movies.
    {"Mp4H264OneKey", ".mp4", 150, "25", "-c:v libx264 -bf 2 -g 1000 -pix_fmt yuv420p", "", false, false},
    {"MovProres", ".mov", 40, "25", "-c:v prores_ks -profile:v 0", "", false, false},
    {"AviMjpeg", ".avi", 60, "25", "-c:v mjpeg -q:v 3 -pix_fmt yuvj420p", "", false, false},
    {"Mkv2997", ".mkv", 150, "30000/1001", kH264, "", false, false},
    {"WebmVp8", ".webm", 100, "25", "-c:v libvpx -g 30 -b:v 400k -an", "", false, false},
    {"WebmVp9", ".webm", 100, "25", "-c:v libvpx-vp9 -g 30 -b:v 400k -deadline realtime -cpu-used 8 -an", "", false, false},
    {"PsMpeg2OpenGopMp2", ".mpg", 150, "25", "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -c:a mp2", "", false, false},
    {"TsH264Aac", ".ts", 150, "25", "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p -c:a aac", "", false, false},
    {"Mp4At60", ".mp4", 180, "60", "-c:v libx264 -bf 2 -g 60 -pix_fmt yuv420p", "", false, false},
    {"AviH264OneFrame", ".avi", 1, "25", kH264, "", false, false},
    {"AviH264TwoFrames", ".avi", 2, "25", kH264, "", false, false},
    {"Mp4TwoFrames", ".mp4", 2, "25", kH264, "", false, false},
};

double RateOf(const std::string& rate) {
  const auto slash = rate.find('/');
  return slash == std::string::npos ? std::stod(rate) : std::stod(rate.substr(0, slash)) / std::stod(rate.substr(slash + 1));
}

void PrintTo(const ClipKind& k, std::ostream* os) { *os << k.name; }

// The number drawn into one picture, from a grey level at a row through the middle.
template <typename Pixel>
int ReadNumber(Pixel&& grey) {
  int n = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (grey(bit * 20 + 10) > 128) n |= 1 << bit;
  return n;
}

int NumberOf(const BITMAPINFOHEADER* dib) {
  const int stride = (dib->biWidth * 3 + 3) & ~3;
  const BYTE* row = reinterpret_cast<const BYTE*>(dib) + dib->biSize +
                    static_cast<std::size_t>(dib->biHeight - 1 - dib->biHeight / 2) * stride;  // bottom-up
  return ReadNumber([row](int x) { return row[x * 3 + 1]; });
}

// The numbers of the pictures FFmpeg's own decode shows, in order.
std::vector<int> FfmpegNumbers(const std::string& path, const ClipKind& k) {
  const std::string timing = k.variableRate ? "-vf fps=" + std::string(k.rate) : "-fps_mode passthrough";
  const std::string raw = Output("ffmpeg -v error -i '" + path + "' -map 0:v:0 " + timing + " -f rawvideo -pix_fmt gray -");
  std::vector<int> numbers;
  const std::size_t size = static_cast<std::size_t>(kWidth) * kHeight;
  for (std::size_t at = 0; at + size <= raw.size(); at += size) {
    const char* row = raw.data() + at + static_cast<std::size_t>(kHeight / 2) * kWidth;
    numbers.push_back(ReadNumber([row](int x) { return static_cast<unsigned char>(row[x]); }));
  }
  return numbers;
}

long long FfprobeCount(const std::string& path) {
  return std::atoll(Output("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
                           "-of csv=p=0 '" + path + "'").c_str());
}

struct MovieNumbering : ::testing::TestWithParam<ClipKind> {
  static void SetUpTestSuite() { dir = testclip::TempDir("numbering"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;

  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "the ffmpeg and ffprobe programs are not installed";
  }

  std::string Make() {
    const ClipKind& k = GetParam();
    const std::string path = (dir / (std::string(k.name) + k.ext)).string();
    const std::string made = k.cut ? (dir / (std::string(k.name) + "_whole" + k.ext)).string() : path;
    std::string command = "ffmpeg -v error -y -f lavfi -i \"" + Numbered(k.rate) + "\"";
    if (std::string(k.encode).find("-c:a") != std::string::npos)
      command += " -f lavfi -i sine=f=440:r=48000:d=" + std::to_string(k.frames / RateOf(k.rate));
    command += " -frames:v " + std::to_string(k.frames);
    if (*k.filter) command += " -vf \"" + std::string(k.filter) + "\"";
    command += " " + std::string(k.encode) + " '" + made + "'";
    EXPECT_TRUE(RunQuietly(command)) << command;
    if (k.cut) {
      EXPECT_TRUE(RunQuietly("ffmpeg -v error -y -ss 2.3 -i '" + made + "' -c copy '" + path + "'"));
    }
    return path;
  }
};

TEST_P(MovieNumbering, EveryFrameIsTheOneFfmpegShows) {
  const ClipKind& k = GetParam();
  const std::string path = Make();
  const std::vector<int> expected = FfmpegNumbers(path, k);
  ASSERT_FALSE(expected.empty()) << path;
  const auto count = static_cast<LONGLONG>(expected.size());
  // A varying rate counts the frames of its nominal rate over its length; others what FFmpeg decodes.
  if (!k.variableRate) {
    EXPECT_EQ(FfprobeCount(path), count);
  }

  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(path.c_str())) << path;
  EXPECT_EQ(reader.GetVideoFrameCount(), count) << path;
  EXPECT_NEAR(reader.GetTotalSec(), static_cast<double>(count) / RateOf(k.rate), 0.5 / RateOf(k.rate)) << path;

  int wrong = 0;
  auto check = [&](CDShowMovieReader& r, LONGLONG f, const char* how) {
    const BITMAPINFOHEADER* dib = r.GetVideoFrame(f);
    const int want = expected[static_cast<std::size_t>(f)];
    if (!dib) {
      if (++wrong <= 8) ADD_FAILURE() << path << " " << how << ": no picture for frame " << f;
    } else if (NumberOf(dib) != want && ++wrong <= 8) {
      ADD_FAILURE() << path << " " << how << ": frame " << f << " shows " << NumberOf(dib) << ", FFmpeg " << want;
    }
  };
  for (LONGLONG f = 0; f < count; ++f) check(reader, f, "in sequence");
  // One seek on a fresh reader: the ends, the middle, around key frames and the reordering.
  for (const LONGLONG f : {LONGLONG{0}, LONGLONG{1}, LONGLONG{2}, LONGLONG{4}, LONGLONG{12}, LONGLONG{49},
                           LONGLONG{51}, count / 2, count - 3, count - 2, count - 1}) {
    if (f < 0 || f >= count) continue;
    CDShowMovieReader fresh;
    ASSERT_TRUE(fresh.Init(path.c_str()));
    check(fresh, f, "fresh seek");
  }
  std::vector<LONGLONG> order(static_cast<std::size_t>(count));
  for (LONGLONG f = 0; f < count; ++f) order[static_cast<std::size_t>(f)] = f;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  order.resize(std::min<std::size_t>(order.size(), 60));
  for (const LONGLONG f : order) check(reader, f, "random order");
  EXPECT_EQ(wrong, 0) << path;
}

INSTANTIATE_TEST_SUITE_P(Clips, MovieNumbering, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ClipKind>& info) { return std::string(info.param.name); });

}  // namespace
