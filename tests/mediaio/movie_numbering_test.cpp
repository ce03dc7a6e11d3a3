// Movies made by FFmpeg's command-line tools, among them ones whose pictures the container does
// not time plainly: pictures reordered in AVI (no presentation times), AVI chunks that hold a
// placeholder or nothing, AVI headers that claim more than the file holds, an MP4 cut with an
// edit list, varying frame rates (pictures left out, a recorder's jittered clock and pause), the
// shortest MPEG streams. Frame k of the reader is the k-th picture FFmpeg's own decode shows (at
// the reader's rate for the varying ones), by one seek on a fresh reader and in sequence, and the
// count is FFmpeg's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  // Made first as a file of this kind, then stream-copied into the clip with `copyInput` as the
  // copy's input options (-ss 2.3 cuts an MP4 with an edit list); null when made directly.
  const char* copiedFrom = nullptr;
  const char* copyInput = "";
  // Frames placed at the reader's rate, as FFmpeg's fps filter places them; the rate is the
  // source's, every picture is shown.
  bool variableRate = false;
  bool lyingHeader = false;  // an AVI whose headers claim 1,000,000 frames
  bool noIndex = false;      // an AVI whose index is lost
};

const char* const kH264 = "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p";
// Time stamps of a screen recorder at 30 a second: 0 to 12 ms late each, and a pause of 1.2 s.
const char* const kJittered =
    "settb=1/1000,setpts='(N/30+0.001*mod(N*7\\,13)+1.2*gte(N\\,100))/TB'";
const ClipKind kKinds[] = {
    {"AviH264BFrames", ".avi", 200, "25", "-c:v libx264 -bf 2 -g 50 -pix_fmt yuv420p", ""},
    {"AviMpeg4BFrames", ".avi", 150, "25", "-c:v mpeg4 -bf 2 -g 50 -vtag XVID", ""},
    {"AviMpeg4BFramesDivx", ".avi", 150, "25", "-c:v mpeg4 -bf 2 -g 12 -vtag DX50", ""},
    // The last group opens with its I-picture two frames before the end, shown after a B-picture.
    {"AviMpeg4OpenGroupAtEnd", ".avi", 60, "25", "-c:v mpeg4 -bf 2 -g 12", ""},
    // Xvid's own encoder: an empty chunk for the first delayed picture, and B-pictures packed
    // behind the next P-picture with a placeholder of a few bytes in their place.
    {"AviXvidPackedBFrames", ".avi", 150, "25", "-c:v libxvid -bf 2", ""},
    // A stream copy from MP4 keeps the pictures at 1/50 s with an empty chunk after each.
    {"AviCopiedFromMp4", ".avi", 200, "25", "-c:v libx264 -bf 2 -g 50 -pix_fmt yuv420p", "", ".mp4"},
    {"AviLyingHeader", ".avi", 150, "25", "-c:v mpeg4 -bf 2 -g 50 -vtag XVID", "", nullptr, "", false, true},
    // Without its index the AVI's chunks are placed as they are read.
    {"AviH264NoIndex", ".avi", 200, "25", "-c:v libx264 -bf 2 -g 50 -pix_fmt yuv420p", "", nullptr, "", false, false,
     true},
    {"Mp4EditList", ".mp4", 200, "25", kH264, "", ".mp4", "-ss 2.3"},
    {"MkvVariableRate", ".mkv", 250, "25", "-c:v libx264 -pix_fmt yuv420p -fps_mode vfr",
     "select='not(eq(mod(n\\,5)\\,4))'", nullptr, "", true},
    {"Mp4JitteredVariableRate", ".mp4", 170, "30",
     "-fps_mode passthrough -enc_time_base:v 1/1000 -c:v libx264 -bf 0 -pix_fmt yuv420p -video_track_timescale 1000",
     kJittered, nullptr, "", true},
    // Indexed by reading it, with FFmpeg's guess of the rate from the first few pictures: 1000 a second.
    {"TsJitteredVariableRate", ".ts", 170, "30",
     "-fps_mode passthrough -enc_time_base:v 1/1000 -c:v libx264 -bf 0 -pix_fmt yuv420p", kJittered, nullptr, "", true},
    // Kinds whose pictures are timed plainly, and the shortest movies.
    {"Mp4H264OneKey", ".mp4", 150, "25", "-c:v libx264 -bf 2 -g 1000 -pix_fmt yuv420p", ""},
    {"MovProres", ".mov", 40, "25", "-c:v prores_ks -profile:v 0", ""},
    {"AviMjpeg", ".avi", 60, "25", "-c:v mjpeg -q:v 3 -pix_fmt yuvj420p", ""},
    {"Mkv2997", ".mkv", 150, "30000/1001", kH264, ""},
    {"WebmVp8", ".webm", 100, "25", "-c:v libvpx -g 30 -b:v 400k -an", ""},
    {"WebmVp9", ".webm", 100, "25", "-c:v libvpx-vp9 -g 30 -b:v 400k -deadline realtime -cpu-used 8 -an", ""},
    {"PsMpeg2OpenGopMp2", ".mpg", 150, "25", "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -c:a mp2", ""},
    {"TsH264Aac", ".ts", 150, "25", "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p -c:a aac", ""},
    {"Mp4At60", ".mp4", 180, "60", "-c:v libx264 -bf 2 -g 60 -pix_fmt yuv420p", ""},
    {"AviH264OneFrame", ".avi", 1, "25", kH264, ""},
    {"AviH264TwoFrames", ".avi", 2, "25", kH264, ""},
    {"Mp4TwoFrames", ".mp4", 2, "25", kH264, ""},
    {"PsMpeg2OnePicture", ".mpg", 1, "25", "-c:v mpeg2video", ""},
    {"TsMpeg2OnePicture", ".ts", 1, "25", "-c:v mpeg2video", ""},
    {"PsMpeg2ThreePictures", ".mpg", 3, "25", "-c:v mpeg2video -bf 2", ""},
    {"TsMpeg2ThreePictures", ".ts", 3, "25", "-c:v mpeg2video -bf 2", ""},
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

// The numbers of the pictures FFmpeg's own decode shows, in order: as the file has them, or at
// `rate` frames a second through FFmpeg's fps filter.
std::vector<int> FfmpegNumbers(const std::string& path, const std::string& rate = "") {
  const std::string timing = rate.empty() ? "-fps_mode passthrough" : "-vf fps=" + rate;
  const std::string raw = Output("ffmpeg -v error -i '" + path + "' -map 0:v:0 " + timing + " -f rawvideo -pix_fmt gray -");
  std::vector<int> numbers;
  const std::size_t size = static_cast<std::size_t>(kWidth) * kHeight;
  for (std::size_t at = 0; at + size <= raw.size(); at += size) {
    const char* row = raw.data() + at + static_cast<std::size_t>(kHeight / 2) * kWidth;
    numbers.push_back(ReadNumber([row](int x) { return static_cast<unsigned char>(row[x]); }));
  }
  return numbers;
}

// Sets the frame counts of an AVI's main header and of its video stream's header.
void ClaimFrames(const std::string& path, uint32_t frames) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t main = bytes.find("avih");
  std::size_t video = bytes.find("strh");
  while (video != std::string::npos && bytes.compare(video + 8, 4, "vids") != 0) video = bytes.find("strh", video + 4);
  ASSERT_NE(main, std::string::npos);
  ASSERT_NE(video, std::string::npos);
  for (const std::size_t at : {main + 8 + 16, video + 8 + 32}) {  // dwTotalFrames, dwLength
    file.seekp(static_cast<std::streamoff>(at));
    const unsigned char le[4] = {static_cast<unsigned char>(frames), static_cast<unsigned char>(frames >> 8),
                                 static_cast<unsigned char>(frames >> 16), static_cast<unsigned char>(frames >> 24)};
    file.write(reinterpret_cast<const char*>(le), 4);
  }
  ASSERT_TRUE(file.good()) << path;
}

long long FfprobeCount(const std::string& path) {
  return std::atoll(Output("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
                           "-of csv=p=0 '" + path + "'").c_str());
}

// Turns an AVI's index into a chunk that is skipped.
void DropIndex(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t index = bytes.rfind("idx1");
  ASSERT_NE(index, std::string::npos);
  file.seekp(static_cast<std::streamoff>(index));
  file.write("JUNK", 4);
  ASSERT_TRUE(file.good()) << path;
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
    const std::string made =
        k.copiedFrom ? (dir / (std::string(k.name) + "_made" + k.copiedFrom)).string() : path;
    std::string command = "ffmpeg -v error -y -f lavfi -i \"" + Numbered(k.rate) + "\"";
    if (std::string(k.encode).find("-c:a") != std::string::npos)
      command += " -f lavfi -i sine=f=440:r=48000:d=" + std::to_string(k.frames / RateOf(k.rate));
    command += " -frames:v " + std::to_string(k.frames);
    if (*k.filter) command += " -vf \"" + std::string(k.filter) + "\"";
    command += " " + std::string(k.encode) + " '" + made + "'";
    EXPECT_TRUE(RunQuietly(command)) << command;
    if (k.copiedFrom) {
      const std::string copy = "ffmpeg -v error -y " + std::string(k.copyInput) + " -i '" + made + "' -c copy '" + path + "'";
      EXPECT_TRUE(RunQuietly(copy)) << copy;
    }
    if (k.lyingHeader) ClaimFrames(path, 1000000);
    if (k.noIndex) DropIndex(path);
    return path;
  }
};

TEST_P(MovieNumbering, EveryFrameIsTheOneFfmpegShows) {
  const ClipKind& k = GetParam();
  const std::string path = Make();
  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(path.c_str())) << path;
  const double rate = 1.0 / reader.GetTimePerFrame();
  std::vector<int> expected;
  if (k.variableRate) {
    // The rate is the source's, not an average lowered by pauses, and at that rate no picture
    // is left out up to the last one shown (a last picture without a length of its own lasts a
    // frame of FFmpeg's first guess, as FFmpeg's decode has it).
    EXPECT_NEAR(rate, RateOf(k.rate), RateOf(k.rate) * 0.005) << path;
    char fps[32];
    std::snprintf(fps, sizeof fps, "%.6f", rate);
    expected = FfmpegNumbers(path, fps);
    std::vector<int> shown = expected;
    std::sort(shown.begin(), shown.end());
    for (const int picture : FfmpegNumbers(path)) {
      if (!expected.empty() && picture == expected.back()) break;
      EXPECT_TRUE(std::binary_search(shown.begin(), shown.end(), picture))
          << path << ": picture " << picture << " never shown";
    }
  } else {
    expected = FfmpegNumbers(path);
    EXPECT_NEAR(rate, RateOf(k.rate), RateOf(k.rate) * 0.001) << path;
  }
  ASSERT_FALSE(expected.empty()) << path;
  const auto count = static_cast<LONGLONG>(expected.size());
  // A varying rate counts the frames of its rate over its length; others what FFmpeg decodes.
  if (!k.variableRate) {
    EXPECT_EQ(FfprobeCount(path), count);
  }
  EXPECT_EQ(reader.GetVideoFrameCount(), count) << path;
  EXPECT_NEAR(reader.GetTotalSec(), static_cast<double>(count) / rate, 0.5 / rate) << path;
  if (k.lyingHeader) {
    CDShowMovieReader fresh;
    ASSERT_TRUE(fresh.Init(path.c_str()));
    EXPECT_EQ(fresh.GetVideoFrame(999999), nullptr) << path << ": a frame the headers claim but the file does not hold";
  }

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
