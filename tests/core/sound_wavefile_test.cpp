/*
 * Exercises the WAVE reader CQelWaveFile and the manager's IsWaveFile check on files built byte by
 * byte with WaveLayout. Each test writes a file, opens it, and compares the format, the reported
 * data size and the bytes Read returns against the layout. Helpers build a recognisable byte ramp,
 * bare chunks whose declared size can differ from their contents, and a loop that reads until the
 * data is used up. The cases cover pad bytes, skipped chunks, sizes larger than the file, refused
 * formats, and the argument and state checks of Read.
 */
#include <gtest/gtest.h>

#include "QelSoundCaptureManager.h"
#include "QelWaveFile.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> v(n);
  // Byte i is i × 7 mod 256; 7 is odd, so the pattern repeats only every 256 bytes and a dropped
  // or shifted byte shows in a comparison.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7);
  return v;
}

// The declared size and the actualBytes of 0x55 filler are set apart, so a chunk can claim more
// than the file holds.
std::vector<uint8_t> Chunk(const char* id, uint32_t size, size_t actualBytes) {
  std::vector<uint8_t> v;
  PutId(v, id);
  Put32(v, size);
  v.resize(v.size() + actualBytes, 0x55);
  return v;
}

// Gathers everything Read yields in 300-byte pieces, stopping when Read fails or returns zero
// bytes, which is how the end of the data shows.
std::vector<uint8_t> ReadAll(CQelWaveFile& w) {
  std::vector<uint8_t> out;
  BYTE buf[300];
  DWORD got = 0;
  while (SUCCEEDED(w.Read(buf, sizeof(buf), &got)) && got > 0) out.insert(out.end(), buf, buf + got);
  return out;
}

TEST(SoundWaveFile, PcmFormatsOpenAndReadTheirData) {
  TempDir dir;
  struct Case {
    uint16_t channels, bits;
  } cases[] = {{1, 8}, {1, 16}, {2, 8}, {2, 16}};
  for (const Case& c : cases) {
    WaveLayout s;
    s.channels = c.channels;
    s.bits = c.bits;
    s.data = Ramp(1001);  // odd: the file carries a pad byte after it
    std::string path = dir.Write("pcm.wav", MakeWave(s));
    CQelWaveFile w;
    ASSERT_EQ(w.Open(path.c_str()), S_OK) << c.channels << "ch " << c.bits;
    ASSERT_NE(w.GetFormat(), nullptr);
    EXPECT_EQ(w.GetFormat()->nChannels, c.channels);
    EXPECT_EQ(w.GetFormat()->wBitsPerSample, c.bits);
    // One frame's bytes, for example 2 × 16 / 8 = 4.
    EXPECT_EQ(w.GetFormat()->nBlockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(w.GetFormat()->cbSize, 0);
    EXPECT_EQ(w.GetSize(), 1001u);
    EXPECT_EQ(ReadAll(w), s.data);  // the pad byte is not sample data
    EXPECT_EQ(CQelSoundCaptureManager::IsWaveFile(path.c_str()), S_OK);
  }
}

TEST(SoundWaveFile, ChunksBeforeDataAreSkippedWithTheirPadding) {
  TempDir dir;
  WaveLayout s;
  s.data = Ramp(64);
  s.beforeData = Chunk("LIST", 5, 6);  // 5 bytes and a pad byte
  auto fact = Chunk("fact", 4, 4);
  s.beforeData.insert(s.beforeData.end(), fact.begin(), fact.end());
  s.fmtExtra = {0, 0};  // an 18-byte PCM format chunk
  std::string path = dir.Write("chunks.wav", MakeWave(s));
  CQelWaveFile w;
  // Open must step over both chunks, including LIST's odd size and its pad byte, to reach the
  // data.
  ASSERT_EQ(w.Open(path.c_str()), S_OK);
  EXPECT_EQ(ReadAll(w), s.data);
}

TEST(SoundWaveFile, SizesAreHeldToTheFile) {
  TempDir dir;
  {  // a recording cut short: the data chunk holds what the file has
    WaveLayout s;
    s.data = Ramp(4000);
    // 44 header bytes plus 3000 data bytes remain, so 1000 of the 4000 declared bytes are absent.
    s.cutAt = 44 + 3000;
    std::string path = dir.Write("cut.wav", MakeWave(s));
    CQelWaveFile w;
    ASSERT_EQ(w.Open(path.c_str()), S_OK);
    EXPECT_EQ(w.GetSize(), 3000u);
    EXPECT_EQ(ReadAll(w), std::vector<uint8_t>(s.data.begin(), s.data.begin() + 3000));
  }
  {  // a data header claiming 4 GB
    WaveLayout s;
    s.data = Ramp(100);
    // Both sizes lie near the 32-bit maximum; the reader still reports only the 100 bytes present.
    s.dataSizeOverride = 0xFFFFFFF0;
    s.riffSizeOverride = 0xFFFFFFFF;
    std::string path = dir.Write("huge.wav", MakeWave(s));
    CQelWaveFile w;
    ASSERT_EQ(w.Open(path.c_str()), S_OK);
    EXPECT_EQ(w.GetSize(), 100u);
  }
}

TEST(SoundWaveFile, BrokenOrUnsupportedFilesAreRefused) {
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void(WaveLayout&)> change;
  };
  const Case cases[] = {
      {"fmt size past the file", [](WaveLayout& s) { s.fmtSizeOverride = 0x7FFFFFF0; }},
      {"fmt too short", [](WaveLayout& s) { s.fmtSizeOverride = 14; }},
      {"chunk before data runs past the file", [](WaveLayout& s) { s.beforeData = Chunk("LIST", 0x10000000, 8); }},
      {"no data chunk", [](WaveLayout& s) { s.cutAt = 36; }},
      {"RIFF form ends before the data", [](WaveLayout& s) { s.riffSizeOverride = 28; }},
      {"float samples", [](WaveLayout& s) { s.tag = 3; s.bits = 32; s.fmtExtra = {0, 0}; }},
      {"ADPCM", [](WaveLayout& s) { s.tag = 2; s.bits = 4; s.fmtExtra = {2, 0, 0, 0}; }},
      {"extra bytes past the chunk", [](WaveLayout& s) { s.tag = 2; s.fmtExtra = {200, 0}; }},
      {"24-bit PCM", [](WaveLayout& s) { s.bits = 24; }},
      {"six channels", [](WaveLayout& s) { s.channels = 6; }},
  };
  // Each variant must fail Open, leave Read in the not-initialised state and be refused by
  // IsWaveFile.
  for (const Case& c : cases) {
    WaveLayout s;
    s.data = Ramp(400);
    c.change(s);
    std::string path = dir.Write("bad.wav", MakeWave(s));
    CQelWaveFile w;
    EXPECT_EQ(w.Open(path.c_str()), E_FAIL) << c.what;
    BYTE b[4];
    DWORD got = 0;
    EXPECT_EQ(w.Read(b, 4, &got), CO_E_NOTINITIALIZED) << c.what;
    EXPECT_EQ(CQelSoundCaptureManager::IsWaveFile(path.c_str()), E_FAIL) << c.what;
  }

  std::vector<uint8_t> notRiff = MakeWave(WaveLayout{});
  // Bytes 0..7 hold RIFF and the size, so byte 8 starts the form type, which this corrupts.
  notRiff[8] = 'X';
  CQelWaveFile w;
  EXPECT_EQ(w.Open(dir.Write("x.wav", notRiff).c_str()), E_FAIL);
  EXPECT_EQ(w.Open(dir.Write("empty.wav", {}).c_str()), E_FAIL);
  EXPECT_EQ(w.Open((dir.path() + "/missing.wav").c_str()), E_FAIL);
  // A null path is an argument error, unlike the E_FAIL of a bad or missing file.
  EXPECT_EQ(w.Open(nullptr), E_INVALIDARG);
}

TEST(SoundWaveFile, ExtensiblePcmIsAccepted) {
  TempDir dir;
  WaveLayout s;
  // 0xFFFE is the extensible format tag, accepted only when its sub-format is PCM.
  s.tag = 0xFFFE;
  s.channels = 2;
  s.data = Ramp(40);
  s.fmtExtra = {22, 0, 16, 0, 3, 0, 0, 0,  // cbSize, valid bits, channel mask
                0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  CQelWaveFile w;
  ASSERT_EQ(w.Open(dir.Write("ext.wav", MakeWave(s)).c_str()), S_OK);
  EXPECT_EQ(w.GetFormat()->cbSize, 22);
  EXPECT_EQ(ReadAll(w), s.data);
  s.fmtExtra[8] = 0x03;  // IEEE float sub-format
  EXPECT_EQ(w.Open(dir.Write("extf.wav", MakeWave(s)).c_str()), E_FAIL);
}

TEST(SoundWaveFile, ReadStopsAtTheDataAndChecksItsArguments) {
  TempDir dir;
  WaveLayout s;
  s.data = Ramp(10);
  auto trailing = Chunk("LIST", 4, 4);
  std::vector<uint8_t> bytes = MakeWave(s);
  // A chunk after the data, so the test can show Read stops at the data chunk's end.
  bytes.insert(bytes.end(), trailing.begin(), trailing.end());
  CQelWaveFile w;
  BYTE buf[64];
  DWORD got = 99;
  EXPECT_EQ(w.Read(buf, 4, &got), CO_E_NOTINITIALIZED);
  ASSERT_EQ(w.Open(dir.Write("t.wav", bytes).c_str()), S_OK);
  // A null buffer or a null count pointer gives E_FAIL once the file is open.
  EXPECT_EQ(w.Read(nullptr, 4, &got), E_FAIL);
  EXPECT_EQ(w.Read(buf, 4, nullptr), E_FAIL);
  ASSERT_EQ(w.Read(buf, 64, &got), S_OK);
  EXPECT_EQ(got, 10u);  // the chunk after the data is not read as samples
  // At the end of the data Read still succeeds, with zero bytes, which ends the ReadAll loop.
  ASSERT_EQ(w.Read(buf, 64, &got), S_OK);
  EXPECT_EQ(got, 0u);
  w.Close();
  EXPECT_EQ(w.Read(buf, 4, &got), CO_E_NOTINITIALIZED);
  EXPECT_NE(w.GetFormat(), nullptr);  // the format outlives the file
}

TEST(SoundWaveFile, IsWaveFileWantsA44100HzTrackWithData) {
  TempDir dir;
  WaveLayout s;
  s.data = Ramp(20);
  EXPECT_EQ(CQelSoundCaptureManager::IsWaveFile(dir.Write("ok.wav", MakeWave(s)).c_str()), S_OK);
  s.rate = 48000;
  EXPECT_EQ(CQelSoundCaptureManager::IsWaveFile(dir.Write("48k.wav", MakeWave(s)).c_str()), E_FAIL);
  s.rate = 44100;
  s.data.clear();
  EXPECT_EQ(CQelSoundCaptureManager::IsWaveFile(dir.Write("nodata.wav", MakeWave(s)).c_str()), E_FAIL);
  // A null path gives E_FAIL here, whereas Open returns E_INVALIDARG.
  EXPECT_EQ(CQelSoundCaptureManager::IsWaveFile(nullptr), E_FAIL);
}

}  // namespace
