/*
 * Exercises the AVI file layer on files made in a temporary directory for the whole suite. A
 * one-second 8000 Hz mono wave, made once, is opened as a sound stream and read as PCM samples,
 * both in the blocks the layer chooses and from arbitrary positions. The other tests make a new 25
 * fps video stream through CreateVideo, then try save options, compressor lookup and each listed
 * compressor on a picture that ends exactly where its memory ends. TearDown clears the
 * save-options hook after every test, so a test that replaces it cannot affect the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "clip_maker.h"
#include "guarded_block.h"
#include "dshow/vfw.h"

namespace {

struct AviFiles : ::testing::Test {
  static void SetUpTestSuite() {
    // dir must be set before Path is used, because Path builds every name from it.
    dir = testclip::TempDir("avifile");
    // One second at 8000 Hz in one channel is 8000 samples, the length the reading test expects.
    ASSERT_TRUE(testclip::MakeWave(Path("tone.wav"), 1.0, 8000, 1));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  void TearDown() override { SetAVISaveOptionsHook({}); }
  static std::string Path(const char* name) { return (dir / name).string(); }
  // A new AVI file with a 25 fps video stream.
  static void CreateVideo(const char* name, PAVIFILE* file, PAVISTREAM* video) {
    ASSERT_EQ(AVIFileOpenA(file, Path(name).c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    // The rate over the scale gives 25 / 1 = 25 frames per second.
    info.dwRate = 25;
    ASSERT_EQ(AVIFileCreateStreamA(*file, video, &info), AVIERR_OK);
  }
  // An inline static member, shared by every test in the suite without a definition outside the
  // class.
  static inline std::filesystem::path dir;
};

TEST_F(AviFiles, SoundStreamsReadAsPcmSamplesFromAnyPosition) {
  PAVISTREAM sound = nullptr;
  ASSERT_EQ(AVIStreamOpenFromFileA(&sound, Path("tone.wav").c_str(), streamtypeAUDIO, 0, OF_SHARE_DENY_NONE, nullptr),
            AVIERR_OK);
  AVISTREAMINFOA info{};
  ASSERT_EQ(AVIStreamInfoA(sound, &info, sizeof info), AVIERR_OK);
  EXPECT_EQ(info.fccType, static_cast<DWORD>(streamtypeAUDIO));
  EXPECT_EQ(info.dwRate / info.dwScale, 8000u);
  EXPECT_EQ(AVIStreamLength(sound), 8000);
  // Sample 4000 at 8000 samples per second is 500 ms.
  EXPECT_EQ(AVIStreamSampleToTime(sound, 4000), 500);
  LONG size = 0;
  ASSERT_EQ(AVIStreamReadFormat(sound, 0, nullptr, &size), AVIERR_OK);
  // 18 bytes is the size of a WAVEFORMATEX including its cbSize field.
  EXPECT_EQ(size, 18);
  // The whole file in convenient blocks, then a read from the middle: both give the same samples.
  std::vector<int16_t> all;
  // Each pass first asks, with a null buffer, how many bytes and samples make a convenient block,
  // then reads that many. The loop advances by the samples actually read.
  for (LONG start = 0; start < 8000;) {
    LONG bytes = 0, samples = 0;
    ASSERT_EQ(AVIStreamRead(sound, start, AVISTREAMREAD_CONVENIENT, nullptr, 0, &bytes, &samples), AVIERR_OK);
    // Without progress the loop would never end, so a zero-sample block stops the test.
    ASSERT_GT(samples, 0);
    std::vector<int16_t> block(static_cast<std::size_t>(samples));
    ASSERT_EQ(AVIStreamRead(sound, start, samples, block.data(), bytes, &bytes, &samples), AVIERR_OK);
    // Only the samples the read reports are kept; the buffer may be larger than what was filled.
    all.insert(all.end(), block.begin(), block.begin() + samples);
    start += samples;
  }
  ASSERT_EQ(all.size(), 8000u);
  std::vector<int16_t> middle(100);
  LONG bytes = 0, samples = 0;
  // 100 samples at 2 bytes each fill the 200-byte buffer.
  ASSERT_EQ(AVIStreamRead(sound, 5000, 100, middle.data(), 200, &bytes, &samples), AVIERR_OK);
  EXPECT_EQ(samples, 100);
  EXPECT_TRUE(std::equal(middle.begin(), middle.end(), all.begin() + 5000));
  ASSERT_EQ(AVIStreamRead(sound, 7990, 100, middle.data(), 200, &bytes, &samples), AVIERR_OK);
  // 7990 + 100 passes 8000, so only 10 samples remain.
  EXPECT_EQ(samples, 10);  // the end of the sound
  AVIStreamRelease(sound);
}

TEST_F(AviFiles, SaveOptionsTakeTheDefaultOrTheHook) {
  AVICOMPRESSOPTIONS options{};
  AVICOMPRESSOPTIONS* list[1] = {&options};
  // A stream count of 1 with a null stream list is refused.
  EXPECT_TRUE(AVISaveOptions(nullptr, 0, 1, nullptr, list) == FALSE);  // no stream
  PAVIFILE file = nullptr;
  PAVISTREAM video = nullptr;
  ASSERT_NO_FATAL_FAILURE(CreateVideo("options.avi", &file, &video));
  // With no hook set, the default compressor is chosen and the options are marked valid.
  EXPECT_TRUE(AVISaveOptions(nullptr, 0, 1, &video, list));
  EXPECT_EQ(options.fccHandler, AVIDefaultCompressor());
  EXPECT_NE(options.dwFlags & AVICOMPRESSF_VALID, 0u);
  const auto compressors = AVIGetCompressors();
  ASSERT_FALSE(compressors.empty());
  EXPECT_EQ(compressors[0].fccHandler, static_cast<DWORD>(comptypeDIB));
  // A hook that returns FALSE makes AVISaveOptions return FALSE.
  SetAVISaveOptionsHook([](HWND, UINT, AVICOMPRESSOPTIONS*) { return FALSE; });
  EXPECT_FALSE(AVISaveOptions(nullptr, 0, 1, &video, list));
  options.fccHandler = mmioFOURCC('N', 'O', 'P', 'E');
  PAVISTREAM compressed = nullptr;
  // A handler that no compressor has cannot make a compressed stream.
  EXPECT_EQ(AVIMakeCompressedStream(&compressed, video, &options, nullptr), AVIERR_NOCOMPRESSOR);
  // A frame of the wrong format is refused before anything is written.
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = 8;
  format.biHeight = 8;
  format.biBitCount = 32;
  EXPECT_EQ(AVIStreamSetFormat(video, 0, &format, 40), AVIERR_BADFORMAT);
  AVIStreamRelease(video);
  AVIFileRelease(file);
}


// A picture handed to a compressor may end right where the caller's memory ends (a large block
// the allocator maps on its own, 640 x 480 x 3 bytes being a whole number of pages): every
// compressor reads it without touching a byte beyond it.
TEST_F(AviFiles, CompressorsReadNoByteBeyondThePictureHandedToThem) {
  // 640 x 480 x 3 = 921600 bytes, which is 225 pages of 4096.
  constexpr LONG kWidth = 640, kHeight = 480, kBytes = kWidth * kHeight * 3;
  const testsupport::GuardedBlock block(kBytes);
  BYTE* picture = block.data();
  ASSERT_NE(picture, nullptr);
  // The bytes vary along each row, so every byte of the picture carries data.
  for (LONG i = 0; i < kBytes; ++i) picture[i] = static_cast<BYTE>(i * 7 / 3);
  for (const AVICompressorInfo& compressor : AVIGetCompressors()) {
    PAVIFILE file = nullptr;
    PAVISTREAM video = nullptr;
    // Each compressor gets a freshly created edge.avi.
    ASSERT_NO_FATAL_FAILURE(CreateVideo("edge.avi", &file, &video));
    AVICOMPRESSOPTIONS options{};
    options.fccType = streamtypeVIDEO;
    options.fccHandler = compressor.fccHandler;
    options.dwFlags = AVICOMPRESSF_VALID;
    PAVISTREAM compressed = nullptr;
    ASSERT_EQ(AVIMakeCompressedStream(&compressed, video, &options, nullptr), AVIERR_OK);
    BITMAPINFOHEADER format{};
    format.biSize = 40;
    format.biWidth = kWidth;
    format.biHeight = kHeight;
    format.biPlanes = 1;
    format.biBitCount = 24;
    // Matches the size of every write below.
    format.biSizeImage = kBytes;
    ASSERT_EQ(AVIStreamSetFormat(compressed, 0, &format, 40), AVIERR_OK);
    // Two key frames, so a compressor that keeps the previous frame also reads the picture a
    // second time.
    for (LONG frame = 0; frame < 2; ++frame)
      EXPECT_EQ(AVIStreamWrite(compressed, frame, 1, picture, kBytes, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
    // The compressed stream is released before the stream it wraps, and both before their file.
    AVIStreamRelease(compressed);
    AVIStreamRelease(video);
    AVIFileRelease(file);
  }
}

}  // namespace
