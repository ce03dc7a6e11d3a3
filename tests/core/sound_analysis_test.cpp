/*
 * Checks the sound analysis path end to end. A reference DFT checks the FFT's packed output at
 * several power-of-two sizes. A fixture writes one 1024-frame 16-bit mono WAVE block, selects it
 * as the export track and reads the level, the 512-bin spectrum and the sample copy from
 * GetSoundInformation. The tone test rebuilds every expected value from the returned samples, so
 * the window, the scaling and the 70 dB floor are checked against an independent formula.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "QelFFT.h"
#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "dsound/capture_backend.h"
#include "sound_test_util.h"

using namespace soundtest;

namespace {

const double kPi = 3.14159265358979323846;

// The FFT's layout, computed the plain way: Re X[k] for k <= N/2, Im X[k] above.
std::vector<double> PlainDft(const std::vector<float>& x) {
  const size_t n = x.size();
  std::vector<double> out(n);
  for (size_t k = 0; k < n; ++k) {
    double re = 0, im = 0;
    for (size_t j = 0; j < n; ++j) {
      // (k * j) % n keeps the angle below 2π so cos and sin stay accurate; for n = 1024 and k = j
      // = 1023 the product 1046529 reduces to 1.
      const double a = -2.0 * kPi * static_cast<double>((k * j) % n) / static_cast<double>(n);
      re += x[j] * std::cos(a);
      im += x[j] * std::sin(a);
    }
    // For n = 4 the output is Re X0, Re X1, Re X2, Im X3, the packing the test below compares
    // element by element.
    out[k] = k <= n / 2 ? re : im;
  }
  return out;
}

TEST(SoundFFT, MatchesAPlainDftAtEverySize) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
  for (int n : {4, 8, 64, 1024}) {
    CQelFFT fft(n);
    std::vector<float> x(n);
    for (float& v : x) v = value(random);
    std::copy(x.begin(), x.end(), fft.GetBuffer());
    fft.Transform();
    std::vector<double> expected = PlainDft(x);
    // The allowed error grows with amplitude and term count: for n = 1024 it is 2e-6 × 32768 ×
    // 1024 ≈ 67, against sums that can reach about 33 million.
    const double tolerance = 2e-6 * 32768.0 * n;
    for (int k = 0; k < n; ++k) ASSERT_NEAR(fft.GetBuffer()[k], expected[k], tolerance) << "n " << n << " k " << k;
  }
  CQelFFT fft(1024);
  EXPECT_EQ(fft.GetLog2Size(), 10);
  // A size that is not a power of two is refused, and the existing 1024-point setup is kept, as
  // GetSize then shows.
  EXPECT_EQ(fft.SetSize(1000), E_INVALIDARG);
  EXPECT_EQ(fft.GetSize(), 1024);
}

// Sound analysis fed by an exported WAVE track, so that every block is exactly known.
class SoundAnalysis : public SilentEngine {
 protected:
  // Turns the per-frame function into a 1024-frame 16-bit mono track, sets it with output type 1
  // and analyses time 0, so each call sees exactly one known block; results land in level,
  // spectrum and samples.
  HRESULT Analyse(const std::function<int(int)>& sample) {
    WaveLayout s;
    s.data = Samples(16, 1, 1024, [&](int f, int) { return sample(f); });
    engine->SetOutputType(1, dir.Write("block.wav", MakeWave(s)).c_str());
    return manager->GetSoundInformation(0.0f, level, spectrum.data(), samples.data());
  }

  WORD level = 0;
  std::array<float, 512> spectrum{};
  std::array<short, 1024> samples{};
};

TEST_F(SoundAnalysis, LevelIsTheMeanMagnitudeOverTheCaptureLevel) {
  struct Case {
    const char* what;
    float captureLevel;
    std::function<int(int)> sample;
    WORD expected;
  };
  // Level is the mean magnitude over the capture level, times 65535: ±15000 over 30000 gives 0.5 ×
  // 65535 = 32767.5, which rounds to even as 32768; -32768 over 20000 exceeds 1 and is clamped to
  // 65535.
  const Case cases[] = {
      {"silence", 30000.0f, [](int) { return 0; }, 0},
      {"half, tie to even", 30000.0f, [](int i) { return i % 2 ? 15000 : -15000; }, 32768},
      {"at the capture level", 20000.0f, [](int i) { return i % 3 ? 20000 : -20000; }, 65535},
      {"above it, clamped", 20000.0f, [](int) { return -32768; }, 65535},
      {"a lower setting makes the same sound louder", 10000.0f, [](int) { return 5000; }, 32768},
  };
  for (const Case& c : cases) {
    manager->SetSoundCaptureLevel(c.captureLevel);
    ASSERT_EQ(Analyse(c.sample), S_OK) << c.what;
    EXPECT_EQ(level, c.expected) << c.what;
    EXPECT_EQ(spectrum[0], 0.0f) << c.what;
  }
}

TEST_F(SoundAnalysis, SilenceGivesAFlatZeroSpectrum) {
  // Filled with nonzero values first, so any zero afterwards was written by the analysis.
  spectrum.fill(1.0f);
  ASSERT_EQ(Analyse([](int) { return 0; }), S_OK);
  for (float v : spectrum) ASSERT_EQ(v, 0.0f);
}

TEST_F(SoundAnalysis, ToneLightsItsOwnBinAndMatchesThePlainFormula) {
  const int bin = 40;  // 40 x 44100 / 1024 = 1722.7 Hz
  // Exactly 40 cycles fit the 1024 samples, so the tone is centred on bin 40 and the peak has a
  // single answer.
  auto tone = [](int i) { return static_cast<int>(std::lround(12000.0 * std::cos(2.0 * kPi * bin * i / 1024.0))); };
  ASSERT_EQ(Analyse(tone), S_OK);
  EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), bin);
  EXPECT_GT(spectrum[bin], 0.0f);

  // the same values computed directly: Hamming window, real part of the DFT, 70 dB floor
  double sum = 0;
  for (short s : samples) sum += std::abs(s);
  // Mean magnitude over 30000, capped at 1, then scaled to 0..65535 with round-half-to-even as in
  // the level test.
  const double value = std::min(1.0, sum / (30000.0 * 1024));
  EXPECT_EQ(level, static_cast<WORD>(std::nearbyint(value * 65535)));
  for (int k = 1; k < 512; ++k) {
    double re = 0;
    for (int i = 0; i < 1024; ++i) {
      // A Hamming window centred on sample 512: weight 1.0 there, and 0.54 − 0.46 = 0.08 at sample
      // 0.
      const double w = 0.54 + 0.46 * std::cos((i - 512) * 2.0 * kPi / 1024);
      re += samples[i] * w * std::cos(2.0 * kPi * ((k * i) % 1024) / 1024);
    }
    // Power in dB with a weight k/512 that rises to 1 at the top bin; the 1 + keeps log10 finite
    // when re is 0.
    const double d = 10 * std::log10(1 + (k / 512.0) * re * re);
    // Only the part above 70 dB counts, scaled by the level and 0.025: 110 dB at a level of 0.4
    // gives 40 × 0.4 × 0.025 = 0.4.
    const double expected = d >= 70 ? (d - 70) * value * 0.025 : 0;
    ASSERT_NEAR(spectrum[k], expected, 1e-3 + 1e-4 * expected) << k;
  }
}

}  // namespace
