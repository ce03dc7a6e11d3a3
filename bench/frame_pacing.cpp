// links: velmora_app
// The render thread's spacing over 1000 frames at a cadence of 25 ms while each frame costs
// 15 ms (spent busy, as drawing is), against sleeping 25 ms after each frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "velmFrameCadence.h"

namespace {

using Clock = velmFrameCadence::Clock;

void Work(std::chrono::microseconds cost) {
  const Clock::time_point end = Clock::now() + cost;
  while (Clock::now() < end) {
  }
}

// Spacing of `frames` turns that each cost `cost` and then wait as `wait` does.
template <class Wait>
void Measure(benchmark::State& state, int frames, Wait wait) {
  const auto cost = std::chrono::microseconds(state.range(0));
  std::vector<double> spacing;
  for (auto _ : state) {
    Clock::time_point last{};
    for (int frame = 0; frame <= frames; ++frame) {
      const Clock::time_point start = Clock::now();
      if (frame > 0) spacing.push_back(std::chrono::duration<double, std::milli>(start - last).count());
      last = start;
      Work(cost);
      wait();
    }
  }
  double sum = 0, worst = 0;
  for (double s : spacing) {
    sum += s;
    worst = std::max(worst, std::abs(s - 25.0));
  }
  state.counters["mean_spacing_ms"] = sum / static_cast<double>(spacing.size());
  state.counters["worst_off_25ms"] = worst;
}

void BM_CadenceFromFrameStart(benchmark::State& state) {
  velmFrameCadence cadence(std::chrono::milliseconds(25));
  cadence.Start();
  Measure(state, 1000, [&] { cadence.WaitNextTurn(); });
}
BENCHMARK(BM_CadenceFromFrameStart)->Arg(15000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_SleepAfterFrame(benchmark::State& state) {
  Measure(state, 200, [] { std::this_thread::sleep_for(std::chrono::milliseconds(25)); });
}
BENCHMARK(BM_SleepAfterFrame)->Arg(15000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
