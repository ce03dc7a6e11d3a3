/*
 * Writes AVI movies through the VFW-style writer class and checks each one two ways: Inspect asks
 * FFmpeg's demuxer for stream order, frame count, rate, size and sound length, and the AVI reader
 * class reads the pixels back. The suite makes one 3-second wave track in a temporary directory
 * shared by every test and removes the directory at the end. Each test's TearDown resets the
 * save-options hook to an empty one, so a test that forces a compressor or a cancelled dialog
 * leaves no hook behind for the next. The cases cover copying and trimming the sound track, byte
 * conversion, a cancelled compressor choice, every offered compressor, write failures reported
 * with the OS error, and a failed movie that must leave an earlier file in place.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "DShowMakeMovieByVFW32.h"
#include "DShowRenderMovieByVFW32.h"
#include "clip_maker.h"
#include "win/storefile.h"

namespace {

struct WriterFiles : ::testing::Test {
  // The wave made here is the track the sound tests copy; its 3.0 s length is what the whole-track
  // test expects back.
  static void SetUpTestSuite() {
    dir = testclip::TempDir("writer");
    ASSERT_TRUE(testclip::MakeWave(Path("track.wav"), 3.0));
  }
  void TearDown() override { SetAVISaveOptionsHook({}); }
  static std::string Path(const char* name) { return (dir / name).string(); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;
};

// A frame of the given size: the top half (last rows of the bottom-up DIB) red, the rest blue.
std::vector<BYTE> Frame(int width, int height) {
  // Rows of a 24-bit DIB are padded to a multiple of 4 bytes: width 160 gives 480 bytes (already a
  // multiple), width 321 gives 963, rounded up to 964.
  const int row = (width * 3 + 3) & ~3;
  std::vector<BYTE> pixels(static_cast<std::size_t>(row) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &pixels[static_cast<std::size_t>(y) * row + x * 3];
      // y counts from the bottom of the bottom-up DIB, so y >= height / 2 is the upper half on
      // screen; for height 120 that is rows 60 to 119.
      const bool top = y >= height / 2;
      // Bytes are B, G, R: the upper half gets blue 0 and red 200, the lower half blue 200 and red
      // 0, both with green 40.
      p[0] = top ? 0 : 200;
      p[1] = 40;
      p[2] = top ? 200 : 0;
    }
  return pixels;
}

// One stream's facts as FFmpeg reports them; seconds stays 0 except for audio streams, where
// Inspect derives it from the packet bytes.
struct StreamFacts {
  AVMediaType type;
  int64_t frames;
  AVRational rate;
  int width, height;
  double seconds;
  int sampleRate;
};

// What FFmpeg itself reads from the written file, stream by stream.
std::vector<StreamFacts> Inspect(const std::string& path) {
  std::vector<StreamFacts> out;
  AVFormatContext* fmt = nullptr;
  // A file FFmpeg cannot open yields an empty vector, so the tests' stream-count assertions fail.
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return out;
  // The probe's return is ignored; if it fails, the facts copied below are whatever the demuxer
  // had already filled in.
  avformat_find_stream_info(fmt, nullptr);
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    AVStream* st = fmt->streams[i];
    StreamFacts f{st->codecpar->codec_type, st->nb_frames, st->avg_frame_rate, st->codecpar->width,
                  st->codecpar->height, 0.0, st->codecpar->sample_rate};
    out.push_back(f);
  }
  // Sound length from the data itself: PCM bytes / block size / rate.
  AVPacket* pkt = av_packet_alloc();
  // One byte counter per stream, sized before reading so each packet's stream_index selects its
  // own counter.
  std::vector<int64_t> bytes(out.size(), 0);
  while (av_read_frame(fmt, pkt) >= 0) {
    bytes[static_cast<std::size_t>(pkt->stream_index)] += pkt->size;
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* par = fmt->streams[i]->codecpar;
    // Only audio with a positive block size and rate gets a length, which also keeps both
    // divisions away from zero; for example, 441000 bytes in 4-byte blocks at 44100 Hz give 2.5 s.
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->block_align > 0 && par->sample_rate > 0)
      out[i].seconds = static_cast<double>(bytes[i]) / par->block_align / par->sample_rate;
  }
  avformat_close_input(&fmt);
  return out;
}

TEST_F(WriterFiles, MovieWithSoundTrackReadsBack) {
  const std::string path = Path("with_sound.avi");
  {
    CDShowMakeMovieByVFW32 writer;
    // 24 frames a second, and the copied track is cut at 2.5 s.
    writer.SetFramePerSec(24);
    writer.SetSoundTrackPath(Path("track.wav").c_str());
    writer.SetSoundTimeLength(2.5f);
    ASSERT_TRUE(writer.CreateFileA(path.c_str(), 160, 120, nullptr));
    // With no hook installed, the handler the writer settles on is the default compressor.
    EXPECT_EQ(writer.m_CompressOptions.fccHandler, AVIDefaultCompressor());
    std::vector<BYTE> frame = Frame(160, 120);
    // 48 frames at 24 a second make 2 s of video, shorter than the 2.5 s of sound.
    for (int i = 0; i < 48; ++i) ASSERT_EQ(writer.WriteStream(reinterpret_cast<DWORD*>(frame.data())), 0) << i;
    EXPECT_EQ(writer.m_nFrameIndex, 48);
    writer.Close();
  }
  const auto streams = Inspect(path);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].type, AVMEDIA_TYPE_AUDIO);  // the sound track is copied first
  EXPECT_EQ(streams[1].type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(streams[1].frames, 48);
  EXPECT_EQ(streams[1].rate.num, 24);
  EXPECT_EQ(streams[1].rate.den, 1);
  EXPECT_EQ(streams[1].width, 160);
  EXPECT_EQ(streams[1].height, 120);
  // The wave made in the suite setup is at 44100 Hz.
  EXPECT_EQ(streams[0].sampleRate, 44100);
  // Whole blocks are copied up to the one holding the sample at 2.5 s.
  EXPECT_GE(streams[0].seconds, 2.5);
  EXPECT_LT(streams[0].seconds, 2.7);

  // And the frames read back upright through the AVI reader class.
  CDShowRenderMovieByVFW32 reader;
  ASSERT_TRUE(reader.OpenFile(path.c_str()));
  // End minus start frame is the 48 frames written, and the time length is 48 / 24 = 2.0 s.
  EXPECT_EQ(reader.GetEndFrame() - reader.GetStartFrame(), 48);
  EXPECT_EQ(reader.Width(), 160);
  EXPECT_NEAR(reader.GetTimeLength(), 2.0f, 0.01f);
  const BITMAPINFOHEADER* dib = reader.GetAVIFrame(DWORD{10});
  ASSERT_NE(dib, nullptr);
  const BYTE* bits = reinterpret_cast<const BYTE*>(dib) + dib->biSize;
  // 160 * 3 = 480 bytes per row, already a multiple of 4, so row 119 starts at byte 119 * 480.
  const int row = (160 * 3 + 3) & ~3;
  EXPECT_NEAR(bits[119 * row + 2], 200, 16);  // last row: the top, red
  EXPECT_NEAR(bits[0], 200, 16);              // first row: the bottom, blue
  EXPECT_EQ(reader.GetAVIFrame(DWORD{10}), dib);  // the cached frame
  EXPECT_NE(reader.GetAVIFrame(0.5f), nullptr);
  // Frames run 0 to 47, so frame 48 is one past the end and yields null.
  EXPECT_EQ(reader.GetAVIFrame(DWORD{48}), nullptr);
}

TEST_F(WriterFiles, WholeTrackWithoutLengthAndNoTrackWithoutPath) {
  // A zero and a negative length both copy the whole track, the 3.0 s made in setup, even though
  // only one frame of video is written.
  for (float length : {0.0f, -1.0f}) {
    const std::string path = Path("whole.avi");
    CDShowMakeMovieByVFW32 writer;
    writer.SetSoundTrackPath(Path("track.wav").c_str());
    writer.SetSoundTimeLength(length);
    ASSERT_TRUE(writer.CreateFileA(path.c_str(), 32, 24, nullptr));
    std::vector<BYTE> frame = Frame(32, 24);
    writer.WriteStream(reinterpret_cast<DWORD*>(frame.data()));
    writer.Close();
    const auto streams = Inspect(path);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_NEAR(streams[0].seconds, 3.0, 0.01) << length;
  }
  const std::string path = Path("silent.avi");
  CDShowMakeMovieByVFW32 writer;
  writer.SetSoundTrackPath(Path("no_such.wav").c_str());  // skipped silently
  ASSERT_TRUE(writer.CreateFileA(path.c_str(), 32, 24, nullptr));
  std::vector<BYTE> frame = Frame(32, 24);
  EXPECT_EQ(writer.WriteStream(reinterpret_cast<DWORD*>(frame.data())), 0);
  writer.Close();
  const auto streams = Inspect(path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].type, AVMEDIA_TYPE_VIDEO);
  // With no SetFramePerSec call, the rate comes out as 30.
  EXPECT_EQ(streams[0].frames, 1);
  EXPECT_EQ(streams[0].rate.num, 30);
}

TEST_F(WriterFiles, ConversionSwapsRedAndBlueAndTakesWhiteDown) {
  // Uncompressed, so that the bytes read back are the bytes written.
  SetAVISaveOptionsHook([](HWND, UINT, AVICOMPRESSOPTIONS* o) {
    o->fccHandler = comptypeDIB;
    return TRUE;
  });
  const std::string path = Path("converted.avi");
  {
    CDShowMakeMovieByVFW32 writer;
    // Conversion is switched on before CreateFileA, and the odd width checks the padded size: 321
    // * 3 = 963 bytes padded to 964, and two rows make 1928.
    writer.SetEndianConvert(true);
    ASSERT_TRUE(writer.CreateFileA(path.c_str(), 321, 2, nullptr));
    EXPECT_EQ(writer.m_VideoFormat.biSizeImage, 964u * 2);
    EXPECT_EQ(writer.m_StreamInfo.dwSuggestedBufferSize, 964u * 2);
    // Two rows of zeros, except the first two pixels set below.
    std::vector<BYTE> pixels(964 * 2, 0);
    // The first pixel is B, G, R = 10, 20, 30; the second is 255, 0, 0.
    const BYTE first[3] = {10, 20, 30}, second[3] = {255, 0, 0};
    std::memcpy(&pixels[0], first, 3);
    std::memcpy(&pixels[3], second, 3);
    ASSERT_EQ(writer.WriteStream(reinterpret_cast<DWORD*>(pixels.data())), 0);
  }
  CDShowRenderMovieByVFW32 reader;
  ASSERT_TRUE(reader.OpenFile(path.c_str()));
  const BITMAPINFOHEADER* dib = reader.GetAVIFrame(DWORD{0});
  ASSERT_NE(dib, nullptr);
  ASSERT_EQ(dib->biWidth, 321);
  const BYTE* bits = reinterpret_cast<const BYTE*>(dib) + dib->biSize;
  // The converted first pixel comes back with bytes 0 and 2 swapped: 30, 20, 10.
  EXPECT_EQ(bits[0], 30);
  EXPECT_EQ(bits[1], 20);
  EXPECT_EQ(bits[2], 10);
  EXPECT_EQ(bits[3], 254);
  EXPECT_EQ(bits[4], 254);
  EXPECT_EQ(bits[5], 254);
}

TEST_F(WriterFiles, CancelledCompressorDialogFailsTheFile) {
  int asked = 0;
  SetAVISaveOptionsHook([&](HWND, UINT flags, AVICOMPRESSOPTIONS*) {
    ++asked;
    // The dialog is asked to offer the key-frame and data-rate choices.
    EXPECT_EQ(flags, static_cast<UINT>(ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE));
    return FALSE;
  });
  CDShowMakeMovieByVFW32 writer;
  EXPECT_FALSE(writer.CreateFileA(Path("cancelled.avi").c_str(), 32, 24, nullptr));
  // The hook is asked exactly once, and after its FALSE the writer holds neither a file nor a
  // conversion buffer.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(writer.m_pAviFile, nullptr);
  EXPECT_EQ(writer.m_pConvertBuffer, nullptr);
  EXPECT_EQ(writer.WriteStream(nullptr), 0);  // no video stream
}

TEST_F(WriterFiles, EveryOfferedCompressorWritesAReadableMovie) {
  for (const AVICompressorInfo& c : AVIGetCompressors()) {
    // The hook captures c by reference and is replaced on each pass, so it names the compressor of
    // the current pass.
    SetAVISaveOptionsHook([&](HWND, UINT, AVICOMPRESSOPTIONS* o) {
      o->fccHandler = c.fccHandler;
      return TRUE;
    });
    const std::string path = Path("codec.avi");
    {
      // The writer is destroyed at the end of this scope without a Close call, so the reader below
      // relies on destruction to finish the file.
      CDShowMakeMovieByVFW32 writer;
      ASSERT_TRUE(writer.CreateFileA(path.c_str(), 64, 48, nullptr)) << c.name;
      std::vector<BYTE> frame = Frame(64, 48);
      for (int i = 0; i < 5; ++i) ASSERT_EQ(writer.WriteStream(reinterpret_cast<DWORD*>(frame.data())), 0) << c.name;
    }
    CDShowRenderMovieByVFW32 reader;
    ASSERT_TRUE(reader.OpenFile(path.c_str())) << c.name;
    EXPECT_EQ(reader.GetEndFrame(), 5) << c.name;
    const BITMAPINFOHEADER* dib = reader.GetAVIFrame(DWORD{4});
    ASSERT_NE(dib, nullptr) << c.name;
    const BYTE* bits = reinterpret_cast<const BYTE*>(dib) + dib->biSize;
    // 64 * 3 = 192 bytes per row, and row 47 is the top, which should be red; the wide tolerance
    // allows for lossy compressors.
    EXPECT_NEAR(bits[47 * 192 + 2], 200, 20) << c.name;
  }
}

TEST_F(WriterFiles, FailedWriteIsReported) {
  // On Linux /dev/full opens normally, but every write to it fails with ENOSPC.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  SetAVISaveOptionsHook([](HWND, UINT, AVICOMPRESSOPTIONS* o) {
    o->fccHandler = comptypeDIB;
    return TRUE;
  });
  CDShowMakeMovieByVFW32 writer;
  // Opening the device succeeds; the failure is expected only once frames are written.
  ASSERT_TRUE(writer.CreateFileA("/dev/full", 160, 120, nullptr));
  std::vector<BYTE> frame = Frame(160, 120);
  HRESULT hr = 0;
  // Each 160x120 frame is 57600 bytes; frames are written until one returns an error, at most 4 of
  // them.
  for (int i = 0; i < 4 && hr == 0; ++i) hr = writer.WriteStream(reinterpret_cast<DWORD*>(frame.data()));
  EXPECT_EQ(hr, AVIERR_FILEWRITE);
  // Close fails as well, and GetOsError keeps the errno of the failed write.
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(writer.GetOsError(), ENOSPC);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "a device named as the movie is never removed";
}

// A movie over an earlier file is stored only when it was written whole: a failure at any step
// leaves the earlier file as it was and no partial file beside it, and Close says why.
TEST_F(WriterFiles, AFailedMovieKeepsTheEarlierFileAndLeavesNoPartialFile) {
  SetAVISaveOptionsHook([](HWND, UINT, AVICOMPRESSOPTIONS* o) {
    o->fccHandler = comptypeDIB;
    return TRUE;
  });
  const std::string path = Path("kept.avi");
  const std::string earlier = "an earlier movie";
  // Counts the directory entries whose names begin with "kept.avi.", the name this test treats as
  // a partial file left beside the target.
  const auto leftovers = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().filename().string().rfind("kept.avi.", 0) == 0) ++n;
    return n;
  };
  struct Case {
    win::StoreStep step;
    int error;
  };
  // Failing write (EIO or ENOSPC), flush (EIO) and rename (EXDEV), each aimed at the target path.
  for (const Case c : {Case{win::StoreStep::kWrite, EIO}, Case{win::StoreStep::kWrite, ENOSPC},
                       Case{win::StoreStep::kFlush, EIO}, Case{win::StoreStep::kRename, EXDEV}}) {
    SCOPED_TRACE(c.error);
    // Rewritten on each pass, so every case starts from the earlier file's exact content.
    std::ofstream(path, std::ios::binary) << earlier;
    CDShowMakeMovieByVFW32 writer;
    ASSERT_TRUE(writer.CreateFileA(path.c_str(), 160, 120, nullptr));
    // Injected after CreateFileA has succeeded, so only the later steps of storing can fail.
    win::InjectStoreFailure(c.step, c.error, path);
    std::vector<BYTE> frame = Frame(160, 120);
    for (int i = 0; i < 3; ++i) writer.WriteStream(reinterpret_cast<DWORD*>(frame.data()));
    EXPECT_FALSE(writer.Close());
    // Cleared before the checks, so the next case runs without the failure; GetOsError still
    // reports the injected errno.
    win::ClearStoreFailure();
    EXPECT_EQ(writer.GetOsError(), c.error);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);
    EXPECT_EQ(leftovers(), 0);
  }

  // A failure at the create step makes CreateFileA itself return false, and the errno is kept.
  win::InjectStoreFailure(win::StoreStep::kCreate, EACCES, path);
  CDShowMakeMovieByVFW32 refused;
  EXPECT_FALSE(refused.CreateFileA(path.c_str(), 160, 120, nullptr));
  win::ClearStoreFailure();
  EXPECT_EQ(refused.GetOsError(), EACCES);

  // A cancelled compressor choice stores nothing over the earlier file either.
  SetAVISaveOptionsHook([](HWND, UINT, AVICOMPRESSOPTIONS*) { return FALSE; });
  CDShowMakeMovieByVFW32 cancelled;
  EXPECT_FALSE(cancelled.CreateFileA(path.c_str(), 160, 120, nullptr));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);
  EXPECT_EQ(leftovers(), 0);

  // Written whole, it replaces the earlier file when closed.
  SetAVISaveOptionsHook([](HWND, UINT, AVICOMPRESSOPTIONS* o) {
    o->fccHandler = comptypeDIB;
    return TRUE;
  });
  CDShowMakeMovieByVFW32 whole;
  ASSERT_TRUE(whole.CreateFileA(path.c_str(), 160, 120, nullptr));
  std::vector<BYTE> frame = Frame(160, 120);
  ASSERT_EQ(whole.WriteStream(reinterpret_cast<DWORD*>(frame.data())), 0);
  // Only a successful Close stores the movie; reading back a single frame shows the new movie is
  // in place.
  EXPECT_TRUE(whole.Close());
  CDShowRenderMovieByVFW32 reader;
  ASSERT_TRUE(reader.OpenFile(path.c_str()));
  EXPECT_EQ(reader.GetEndFrame(), 1);
  EXPECT_EQ(leftovers(), 0);
}

TEST_F(WriterFiles, UnwritablePathIsRefused) {
  CDShowMakeMovieByVFW32 writer;
  // A path whose directory does not exist, and a zero width, are both refused when the file is
  // created.
  EXPECT_FALSE(writer.CreateFileA((dir / "no_dir" / "x.avi").string().c_str(), 32, 24, nullptr));
  EXPECT_FALSE(writer.CreateFileA(Path("zero.avi").c_str(), 0, 24, nullptr));
}

}  // namespace
