// links: QelCore
// The sound analysis runs on the render thread 24 times a second: one 1024-point transform and
// the level and spectrum of a block.
#include <benchmark/benchmark.h>

#include <array>
#include <random>

#include "QelFFT.h"
#include "QelSoundCaptureManager.h"

static void BM_SoundFFT1024(benchmark::State& state) {
  CQelFFT fft(1024);
  std::mt19937 random(1);
  std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
  std::array<float, 1024> input;
  for (float& v : input) v = value(random);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), fft.GetBuffer());
    fft.Transform();
    benchmark::DoNotOptimize(fft.GetBuffer()[1]);
  }
}
BENCHMARK(BM_SoundFFT1024);

static void BM_SoundInformation(benchmark::State& state) {
  CQelSoundCaptureManager manager;  // no device: the block is the (silent) capture buffer
  WORD level = 0;
  std::array<float, 512> spectrum;
  std::array<short, 1024> samples;
  for (auto _ : state) {
    manager.GetSoundInformation(0.0f, level, spectrum.data(), samples.data());
    benchmark::DoNotOptimize(spectrum[1]);
  }
}
BENCHMARK(BM_SoundInformation);
