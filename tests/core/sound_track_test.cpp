/*
 * Covers reading the export sound track. A fixture writes WAVE files with a chosen channel count,
 * sample width and length. GetCaptureDataFromSoundTrack is asked for 1024 mono 16-bit samples at a
 * time given in seconds, and GetSoundInformation and FrameMoveSound are checked for when they use
 * the track instead of capture. The expected samples come from frame = time × 44100, truncated,
 * with channels averaged and 8-bit data recentred and scaled to 16 bits.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "dsound/capture_backend.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

class SoundTrack : public SilentEngine {
 protected:
  // value(frame, channel) gives each raw sample; the file is written under name in the fixture's
  // directory and its path is returned.
  std::string Track(uint16_t channels, uint16_t bits, int frames, const std::function<int(int, int)>& value,
                    const char* name = "track.wav") {
    WaveLayout s;
    s.channels = channels;
    s.bits = bits;
    s.data = Samples(bits, channels, frames, value);
    return dir.Write(name, MakeWave(s));
  }

  std::array<short, 1024> samples{};
};

TEST_F(SoundTrack, ExportRefreshAtTwoSecondsReadsFromFrame88200) {
  // left f % 20000, right two more: the mono mix is f % 20000 + 1
  std::string path = Track(2, 16, 120000, [](int f, int c) { return f % 20000 + 2 * c; });
  engine->SetOutputType(1, path.c_str());
  ASSERT_EQ(manager->GetCaptureDataFromSoundTrack(2.0f, samples.data()), S_OK);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(samples[i], (88200 + i) % 20000 + 1) << i;  // byte 352800 on

  // later refreshes move on; an earlier time starts the track again
  ASSERT_EQ(manager->GetCaptureDataFromSoundTrack(2.25f, samples.data()), S_OK);
  // 2.25 × 44100 = 99225, a later frame, so the reader moves forward without restarting.
  EXPECT_EQ(samples[0], 99225 % 20000 + 1);
  ASSERT_EQ(manager->GetCaptureDataFromSoundTrack(0.5f, samples.data()), S_OK);
  // Going back to 0.5 s gives frame 22050, and the block ends at 22050 + 1023 = 23073.
  EXPECT_EQ(samples[0], 22050 % 20000 + 1);
  EXPECT_EQ(samples[1023], 23073 % 20000 + 1);
  // the frame is truncated: 2.05f is a little below 2.05
  ASSERT_EQ(manager->GetCaptureDataFromSoundTrack(2.05f, samples.data()), S_OK);
  // 2.05 × 44100 would be 90405 exactly; the float lands just below it, so the frame is 90404.
  EXPECT_EQ(samples[0], 90404 % 20000 + 1);
}

TEST_F(SoundTrack, EachSampleKindBecomesSigned16BitMono) {
  struct Case {
    const char* what;
    uint16_t channels, bits;
    std::function<int(int, int)> value;
    std::function<int(int)> expected;
  };
  // 8-bit samples are unsigned around 128: 0 becomes −32768 and 255 becomes 32512; in stereo they
  // are averaged before recentring, so 56 with 200 gives 128, which becomes 0.
  const Case cases[] = {
      {"16 mono", 1, 16, [](int f, int) { return f % 2 ? -f : f; }, [](int f) { return f % 2 ? -f : f; }},
      // (l + r) / 2 truncates toward zero: -3 and 0 give -1
      {"16 stereo", 2, 16, [](int f, int c) { return c ? 0 : -3 - (f % 5); }, [](int f) { return (-3 - (f % 5)) / 2; }},
      {"8 mono", 1, 8, [](int f, int) { return f % 256; }, [](int f) { return (f % 256 - 128) * 256; }},
      {"8 stereo", 2, 8, [](int f, int c) { return c ? 200 : f % 256; }, [](int f) { return ((f % 256 + 200) / 2 - 128) * 256; }},
  };
  for (const Case& c : cases) {
    std::string path = Track(c.channels, c.bits, 13000, c.value, "kind.wav");
    // The track is set directly, without an output type, because the read below is called by hand.
    manager->SetSoundTrackPath(path.c_str());
    // 0.25 s is frame 11025, the first index the expected function is given.
    ASSERT_EQ(manager->GetCaptureDataFromSoundTrack(0.25f, samples.data()), S_OK) << c.what;
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(samples[i], c.expected(11025 + i)) << c.what << " " << i;
  }
}

TEST_F(SoundTrack, SilentEightBitTrackGivesZeroSamplesLevelAndSpectrum) {
  // 128 is the 8-bit midpoint and becomes 0 after recentring, so the whole analysis sees silence.
  engine->SetOutputType(1, Track(1, 8, 5000, [](int, int) { return 128; }).c_str());
  samples.fill(77);
  WORD level = 99;
  std::array<float, 512> spectrum;
  spectrum.fill(5.0f);
  ASSERT_EQ(manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data()), S_OK);
  EXPECT_EQ(level, 0);
  for (short s : samples) ASSERT_EQ(s, 0);
  for (float v : spectrum) ASSERT_EQ(v, 0.0f);
}

TEST_F(SoundTrack, PastTheEndTheSamplesStayAsTheyWere) {
  std::string path = Track(1, 16, 2000, [](int f, int) { return f; });
  manager->SetSoundTrackPath(path.c_str());
  samples.fill(5);
  EXPECT_EQ(manager->GetCaptureDataFromSoundTrack(0.03f, samples.data()), S_OK);  // 1323 + 1024 > 2000
  EXPECT_EQ(samples[0], 5);
  EXPECT_EQ(manager->GetCaptureDataFromSoundTrack(10.0f, samples.data()), S_OK);  // skipping hits the end
  EXPECT_EQ(samples[0], 5);
  EXPECT_EQ(manager->GetCaptureDataFromSoundTrack(0.0f, samples.data()), S_OK);  // from the start again
  // The read from 0.0 returns frames 0..1023 of the ramp, so the earlier past-the-end calls left
  // the track readable.
  EXPECT_EQ(samples[1023], 1023);
}

TEST_F(SoundTrack, WithoutAUsableTrackSoundComesFromCapture) {
  samples.fill(9);
  EXPECT_EQ(manager->GetCaptureDataFromSoundTrack(1.0f, samples.data()), S_OK);  // no track: zeros
  EXPECT_EQ(samples[0], 0);

  // a file that is no WAVE file leaves no track; export then reads the (silent) capture buffer
  std::string bad = dir.Write("bad.wav", {'n', 'o', 'p', 'e'});
  engine->SetOutputType(1, bad.c_str());
  WORD level = 1;
  std::array<float, 512> spectrum{};
  samples.fill(9);
  // The invalid file leaves no track, so export falls back to capture and the prefilled 9s are
  // replaced.
  EXPECT_EQ(manager->GetSoundInformation(1.0f, level, spectrum.data(), samples.data()), S_OK);
  EXPECT_EQ(samples[0], 0);

  // live output ignores the track
  std::string loud = Track(1, 16, 50000, [](int, int) { return 20000; });
  engine->SetOutputType(0, loud.c_str());
  EXPECT_EQ(manager->GetSoundInformation(1.0f, level, spectrum.data(), samples.data()), S_OK);
  EXPECT_EQ(level, 0);
  engine->SetOutputType(1, loud.c_str());
  EXPECT_EQ(manager->GetSoundInformation(1.0f, level, spectrum.data(), samples.data()), S_OK);
  // 20000 / 30000 × 65535 = 43690 exactly.
  EXPECT_EQ(level, 43690);  // 20000 / 30000 of full scale
  engine->SetOutputType(0, nullptr);
  // Output type 0 with no path returns to live capture, so the level drops back to 0.
  EXPECT_EQ(manager->GetSoundInformation(1.0f, level, spectrum.data(), samples.data()), S_OK);
  EXPECT_EQ(level, 0);
}

TEST_F(SoundTrack, AnUnreadableTrackFailsAndLeavesTheValues) {
  std::string path = Track(1, 16, 50000, [](int, int) { return 1000; });
  engine->SetOutputType(1, path.c_str());
  WORD level = 0;
  std::array<float, 512> spectrum{};
  ASSERT_EQ(manager->GetSoundInformation(1.0f, level, spectrum.data(), samples.data()), S_OK);
  const WORD before = level;
  EXPECT_GT(before, 0);
  // going back needs the file again, and it is gone
  std::filesystem::remove(path);
  samples.fill(3);
  level = 123;
  spectrum.fill(4.0f);
  // 0.5 s is earlier than the last read at 1.0 s, so the track must be reopened; that fails with
  // E_FAIL, and level, samples and spectrum keep their prefilled values.
  EXPECT_EQ(manager->GetSoundInformation(0.5f, level, spectrum.data(), samples.data()), E_FAIL);
  EXPECT_EQ(level, 123);
  EXPECT_EQ(samples[0], 3);
  EXPECT_EQ(spectrum[7], 4.0f);
}

TEST_F(SoundTrack, EngineRefreshesSoundOnlyAfterMoreThanOne24thSecond) {
  engine->SetOutputType(1, Track(1, 16, 50000, [](int, int) { return -15000; }).c_str());
  // After two steps the total 2/60 = 1/30 s is below 1/24 ≈ 0.0417 s, and after three it is 1/20
  // s, so only the third call refreshes.
  const float step = 1.0f / 60.0f;
  float time = 0.0f;
  for (int frame = 1; frame <= 2; ++frame) {
    time += step;
    engine->FrameMoveSound(time, step);
    EXPECT_FALSE(engine->IsStoredLatestSoundInformation());
    EXPECT_EQ(engine->GetSoundCurrentLevel(), 0);
  }
  time += step;
  engine->FrameMoveSound(time, step);
  EXPECT_TRUE(engine->IsStoredLatestSoundInformation());
  EXPECT_EQ(engine->GetSoundCurrentLevel(), 32768);  // half of 30000, rounded to even
  EXPECT_EQ(engine->GetSoundLevelBuffer()[0], -15000);
  // A constant signal puts nothing in bin 0.
  EXPECT_EQ(engine->GetSoundFFTLevel()[0], 0.0f);
}

}  // namespace
