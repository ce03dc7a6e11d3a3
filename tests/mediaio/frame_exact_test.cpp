// Every container and codec a VJ plays, made by FFmpeg's encoders with the frame number drawn
// into each picture: the reader and the grabber hand out exactly the frame asked for, in any
// order, and count every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DShowMovieReader.h"
#include "dshow/dshow.h"
#include "clip_maker.h"
#include "hang_guard.h"
#include "w52DX8ShowGrabManager.h"
#include "wait_until.h"

namespace {

using Kind = testclip::ClipKind;

// Groups of pictures of 12 as FFmpeg's MPEG encoders make by default; "one key" is an H.264
// stream with a single key frame, as x264 makes short clips by default.
constexpr int kOneKey = 100000;
const Kind kKinds[] = {
    {"AviMpeg4", ".avi", "mpeg4", 12, 0},
    {"AviMjpeg", ".avi", "mjpeg", 1, 0},
    {"PsMpeg1", ".mpg", "mpeg1video", 12, 0},
    {"PsMpeg2", ".mpg", "mpeg2video", 12, 2},
    {"TsMpeg2", ".ts", "mpeg2video", 12, 2},
    {"TsH264OneKey", ".ts", "libx264", kOneKey, 0},
    {"TsH264Keys", ".ts", "libx264", 12, 2},
    {"Mp4H264", ".mp4", "libx264", 12, 2},
    {"MovH264", ".mov", "libx264", 25, 0},
    {"MkvH264OneKey", ".mkv", "libx264", kOneKey, 2},
    {"MkvMpeg4", ".mkv", "mpeg4", 12, 0},
};

struct FrameExact : ::testing::TestWithParam<Kind> {
  static void SetUpTestSuite() { dir = testclip::TempDir("exact"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;

  void SetUp() override {
    if (!testclip::HaveEncoder(GetParam().codec)) GTEST_SKIP() << GetParam().codec << " is not in this libavcodec";
  }
  std::string Clip(int frames) {
    const Kind& k = GetParam();
    const std::string path = (dir / (std::string(k.name) + "_" + std::to_string(frames) + k.ext)).string();
    testclip::ClipSpec spec{64, 48, frames, 30, k.codec, std::min(k.gop, 1000), k.bframes, true};
    EXPECT_TRUE(testclip::MakeClip(path, spec)) << path;
    return path;
  }
};

// The number drawn by the clip maker, read from a bottom-up 24-bit frame.
int NumberOf(const BYTE* bits, int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  const BYTE* row = bits + static_cast<std::size_t>(height - 1 - height / 2) * stride;
  int n = 0;
  for (int i = 0; i < 8; ++i)
    if (row[(i * 8 + 4) * 3 + 1] > 128) n |= 1 << i;
  return n;
}

int NumberOf(const BITMAPINFOHEADER* dib) {
  return NumberOf(reinterpret_cast<const BYTE*>(dib) + dib->biSize, dib->biWidth, dib->biHeight);
}

// The first and last frames, every frame in turn, then a shuffled selection.
std::vector<int> Requests(int frames) {
  std::vector<int> all(static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) all[static_cast<std::size_t>(f)] = f;
  std::vector<int> order{0, frames - 1};
  order.insert(order.end(), all.begin(), all.end());
  std::mt19937 random(static_cast<unsigned>(frames));
  std::shuffle(all.begin(), all.end(), random);
  all.resize(std::min<std::size_t>(all.size(), 40));
  order.insert(order.end(), all.begin(), all.end());
  order.push_back(frames - 1);
  order.push_back(0);
  return order;
}

TEST_P(FrameExact, ReaderCountsAndHandsOutEveryFrame) {
  for (int frames : {3, 10, 250}) {
    const std::string path = Clip(frames);
    CDShowMovieReader reader;
    ASSERT_TRUE(reader.Init(path.c_str())) << path;
    EXPECT_EQ(reader.GetVideoFrameCount(), frames) << path;
    EXPECT_NEAR(reader.GetTotalSec(), frames / 30.0, 1e-3) << path;
    // A fresh reader asked for a frame in the middle first.
    {
      CDShowMovieReader fresh;
      ASSERT_TRUE(fresh.Init(path.c_str()));
      const BITMAPINFOHEADER* dib = fresh.GetVideoFrame(frames / 2);
      ASSERT_NE(dib, nullptr) << path;
      EXPECT_EQ(NumberOf(dib), frames / 2) << path;
    }
    int wrong = 0;
    for (int f : Requests(frames)) {
      const BITMAPINFOHEADER* dib = reader.GetVideoFrame(f);
      ASSERT_NE(dib, nullptr) << path << " frame " << f;
      if (NumberOf(dib) != f && ++wrong <= 5) ADD_FAILURE() << path << ": asked for " << f << ", got " << NumberOf(dib);
    }
    EXPECT_EQ(wrong, 0) << path;
  }
}

TEST_P(FrameExact, GrabberPlaysTheFrameAtEachPosition) {
  const int frames = 60;
  const std::string path = Clip(frames);
  Cw52DX8ShowGrabManager manager;
  ASSERT_EQ(manager.LoadMediaFile(path.c_str()), 0) << path;
  Cw52DX8ShowSimpleGrabInformation* info = manager.GetGrabInformation();
  EXPECT_EQ(info->m_rtDuration, frames * 10000000LL / 30);
  std::vector<int> order = Requests(frames);
  int wrong = 0;
  for (int f : order) {
    // As the movie layer fetches a frame: start and stop at its time, run, wait.
    info->m_dSampleTime = -1.0;
    ASSERT_EQ(manager.SetSETimePosition(f * 10000000LL / 30 + 1), 0);
    ASSERT_EQ(manager.ForceRun(), 0);
    ASSERT_TRUE(testsupport::WaitUntil([info] { return info->m_dSampleTime >= 0; })) << path << " frame " << f;
    info->Lock();
    const int got = NumberOf(info->m_pBuffer, info->m_BitmapInfoHeader.biWidth, info->m_BitmapInfoHeader.biHeight);
    info->Unlock();
    if (got != f && ++wrong <= 5) ADD_FAILURE() << path << ": asked for " << f << ", got " << got;
  }
  EXPECT_EQ(wrong, 0) << path;
  manager.ChangeMediaControlState(Stopped);
}

TEST_P(FrameExact, PlaybackReachesTheLastFrame) {
  const int frames = 15;
  const std::string path = Clip(frames);
  Cw52DX8ShowGrabManagerCache cache;
  ASSERT_EQ(cache.LoadMediaFile(path.c_str(), 0), 0) << path;
  Cw52DX8ShowSimpleGrabInformation* info = cache.GetGrabInformation();
  ASSERT_EQ(cache.ForceRun(), 0);
  ASSERT_EQ(cache.WaitComplete(10000), 0) << path;
  info->Lock();
  EXPECT_EQ(NumberOf(info->m_pBuffer, info->m_BitmapInfoHeader.biWidth, info->m_BitmapInfoHeader.biHeight), frames - 1)
      << path;
  info->Unlock();
  cache.ChangeMediaControlState(Stopped);
}

INSTANTIATE_TEST_SUITE_P(Containers, FrameExact, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// MPEG program streams, whose pictures the reader numbers itself: a reader opened afresh hands
// out exactly the frame asked for in any order, whether it decodes on, jumps to a group of
// pictures or starts again, with B-pictures shown before the I-picture of an open group.
struct StreamKind {
  const char* name;
  const char* codec;
  int width, height;
  int gop, bframes;
  bool closedGop;
};

// Small pictures share a stream packet of the file with many others; larger ones span several.
const StreamKind kStreams[] = {
    {"Mpeg1Open", "mpeg1video", 64, 48, 12, 2, false},
    {"Mpeg1Closed", "mpeg1video", 64, 48, 15, 3, true},
    {"Mpeg2Open", "mpeg2video", 64, 48, 12, 2, false},
    {"Mpeg2Closed", "mpeg2video", 64, 48, 9, 2, true},
    {"Mpeg2OpenLarge", "mpeg2video", 352, 240, 12, 3, false},
    {"Mpeg1ClosedLarge", "mpeg1video", 352, 240, 10, 2, true},
};

struct ProgramStreamSeek : ::testing::TestWithParam<StreamKind> {
  static void SetUpTestSuite() { dir = testclip::TempDir("psseek"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;
};

TEST_P(ProgramStreamSeek, FreshReaderHandsOutEveryFrameInRandomOrder) {
  const StreamKind& k = GetParam();
  constexpr int kFrames = 200;  // many groups; numbers up to 255 are drawn
  const std::string path = (dir / (std::string(k.name) + ".mpg")).string();
  ASSERT_TRUE(testclip::MakeClip(path, {k.width, k.height, kFrames, 30, k.codec, k.gop, k.bframes, true, k.closedGop}));

  // A fresh reader asked first for the last frame, a frame in the middle, frames near the
  // starts of later groups, the first frame.
  for (const int first : {kFrames - 1, kFrames / 2, 3 * k.gop + 1, 5 * k.gop - 1, 0}) {
    CDShowMovieReader fresh;
    ASSERT_TRUE(fresh.Init(path.c_str())) << path;
    EXPECT_EQ(fresh.GetVideoFrameCount(), kFrames);
    const BITMAPINFOHEADER* dib = fresh.GetVideoFrame(first);
    ASSERT_NE(dib, nullptr) << first;
    EXPECT_EQ(NumberOf(dib), first);
  }

  // Every frame once in random order, then back and forth around group starts.
  std::vector<int> order(kFrames);
  for (int f = 0; f < kFrames; ++f) order[static_cast<std::size_t>(f)] = f;
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  for (int g = k.gop; g < kFrames; g += 4 * k.gop)
    for (const int d : {2, -1, 0, -3, 1, -2}) order.push_back(std::clamp(g + d, 0, kFrames - 1));
  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(path.c_str())) << path;
  int wrong = 0;
  for (const int f : order) {
    const BITMAPINFOHEADER* dib = reader.GetVideoFrame(f);
    ASSERT_NE(dib, nullptr) << "frame " << f;
    if (NumberOf(dib) != f && ++wrong <= 5) ADD_FAILURE() << path << ": asked for " << f << ", got " << NumberOf(dib);
  }
  EXPECT_EQ(wrong, 0) << path;
}

INSTANTIATE_TEST_SUITE_P(Streams, ProgramStreamSeek, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

// Files that would make FFmpeg open further files are refused, whatever their extension.
struct NamedFiles : ::testing::Test {
  static void SetUpTestSuite() {
    dir = testclip::TempDir("named");
    ASSERT_TRUE(testclip::MakeClip((dir / "clip.ts").string(), {64, 48, 10, 30, "mpeg2video", 12, 0, true}));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static inline std::filesystem::path dir;
};

TEST_F(NamedFiles, PlaylistsAndListsAreRefused) {
  const std::string clip = (dir / "clip.ts").string();
  {
    CDShowMovieReader reader;  // the clip itself opens
    ASSERT_TRUE(reader.Init(clip.c_str()));
  }
  const std::string files[] = {
      Write("playlist.avi", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                            "#EXTINF:0.333,\n" + clip + "\n#EXT-X-ENDLIST\n"),
      Write("list.avi", "ffconcat version 1.0\nfile 'clip.ts'\n"),
      Write("absolute.mpg", "ffconcat version 1.0\nfile '" + clip + "'\n"),
  };
  for (const std::string& path : files) {
    CDShowMovieReader reader;
    EXPECT_FALSE(reader.Init(path.c_str())) << path;
    Cw52DX8ShowGrabManager manager;
    EXPECT_EQ(manager.LoadMediaFile(path.c_str()), E_ACCESSDENIED) << path;  // not "unknown type"
    EXPECT_EQ(manager.GetCurrentCache(), nullptr);
  }
}

// The reader of a kind that opens files beside the named one is never started: the open is
// refused with the reason, before anything else is opened. A fifo beside it would hold an open
// for ever, so the open runs in a child under an alarm: a hang fails instead of stopping the run.
int RefusedAlone(const std::string& path) {
  {
    CDShowMovieReader reader;
    if (reader.Init(path.c_str())) return 1;
  }
  Cw52DX8ShowGrabManager manager;
  if (manager.LoadMediaFile(path.c_str()) != E_ACCESSDENIED) return 2;
  return 0;
}

// The 52-byte header block FFmpeg knows a Magic Lantern raw file by.
std::string MlvHeader() {
  std::string block(52, '\0');
  block.replace(0, 4, "MLVI");
  block[4] = 52;  // block size, little-endian
  block.replace(8, 4, "v2.0");
  block[26] = 1;  // one file of the set
  return block;
}

TEST_F(NamedFiles, KindsThatOpenFilesBesideTheNamedOneAreRefusedBeforeOpeningAny) {
  const std::string clip = (dir / "clip.ts").string();
  std::ifstream in(clip, std::ios::binary);
  const std::string movie((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Case {
    const char* name;
    std::string text;
    const char* beside;
  };
  const Case cases[] = {
      {"raw.mlv", MlvHeader(), "raw.m00"},
      {"subtitles.idx", "# VobSub index file, v7\nsize: 64x48\nid: en, index: 0\n", "subtitles.sub"},
  };
  for (const Case& c : cases) {
    for (const bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fifo ? " beside a fifo" : " beside a movie"));
      const std::string path = Write(c.name, c.text);
      const std::string beside = (dir / c.beside).string();
      std::filesystem::remove(beside);
      if (fifo) ASSERT_EQ(::mkfifo(beside.c_str(), 0600), 0);
      else Write(c.beside, movie);
      GTEST_FLAG_SET(death_test_style, "threadsafe");
      EXPECT_EXIT(testsupport::ExitWithin(kHangGuard, [&] { return RefusedAlone(path); }), ::testing::ExitedWithCode(0), "");
      if (fifo || HasFailure()) continue;  // an open here could hang
      CDShowMovieReader reader;  // refused in this process too, with the reason for the log
      EXPECT_FALSE(reader.Init(path.c_str()));
      EXPECT_NE(DShowTakeOpenRefusal().find(" file is no movie kind read here"), std::string::npos);
    }
  }
}

// A clip copied over another of the same size that keeps the old one's time (cp -p, unzip) is
// counted again, not taken for the one it replaced.
TEST_F(NamedFiles, AClipReplacedBySameSizedOneWithTheOldTimeIsCountedAgain) {
  const std::string longer = (dir / "fifty.mpg").string(), shorter = (dir / "five.mpg").string();
  ASSERT_TRUE(testclip::MakeClip(longer, {64, 48, 50, 30, "mpeg1video", 12, 0, true}));
  ASSERT_TRUE(testclip::MakeClip(shorter, {64, 48, 5, 30, "mpeg1video", 12, 0, true}));
  // The shorter clip padded to the longer one's size: a program stream reader skips the zeros.
  const auto size = std::filesystem::file_size(longer);
  ASSERT_LT(std::filesystem::file_size(shorter), size);
  std::filesystem::resize_file(shorter, size);
  std::ifstream in(shorter, std::ios::binary);
  const std::string fiveFrames((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  {
    CDShowMovieReader reader;
    ASSERT_TRUE(reader.Init(shorter.c_str()));
    ASSERT_EQ(reader.GetVideoFrameCount(), 5);
  }
  {
    CDShowMovieReader reader;
    ASSERT_TRUE(reader.Init(longer.c_str()));
    ASSERT_EQ(reader.GetVideoFrameCount(), 50);
  }
  struct stat before {};
  ASSERT_EQ(::stat(longer.c_str(), &before), 0);
  std::ofstream(longer, std::ios::binary | std::ios::trunc) << fiveFrames;
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, longer.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(longer.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  CDShowMovieReader reader;
  ASSERT_TRUE(reader.Init(longer.c_str()));
  EXPECT_EQ(reader.GetVideoFrameCount(), 5);
}

}  // namespace
