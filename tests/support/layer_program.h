// Shared ground of the GGear and GKnot layer tests (and of the GBlob, GCube, GTunnel and rail
// ones): the beat pulse both effects turn by, and the layer in an engine that draws them.
#pragma once

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layer_engine.h"

namespace programtest {

namespace fs = std::filesystem;
using layertest::Brightness;
using layertest::ChangedPixels;
using layertest::Light;
using layertest::LitPixels;
using layertest::kSize;
using layertest::LayerProgram;
using layertest::SoundLayerProgram;

// Two beats at a tempo of 120 in steps of 0.02 s: each step turns pos 0 of the effect by
// share x sqrt(0.8 - f) x elapsed x 3 pi / 2 at the share f of the beat, and not at all in the
// last fifth of the beat; pos 1 stays.
template <typename Effect>
void ExpectBurstsOnTheBeat(Effect& effect, float share) {
  effect.m_fTempo = 120.0f;
  const float elapsed = 0.02f;
  int turning = 0, still = 0;
  for (int frame = 0; frame < 50; ++frame) {
    const float before = effect.m_fAngle[0];
    ASSERT_EQ(effect.FrameMove(0, nullptr, 0.0f, elapsed), 0);
    const float f = effect.m_fPhase[0] / 0.5f;
    const float turn = effect.m_fAngle[0] - before;
    if (f > 0.8f) {
      EXPECT_EQ(turn, 0.0f) << "frame " << frame;
      ++still;
    } else {
      EXPECT_NEAR(turn, share * std::sqrt(0.8f - f) * elapsed * 4.712389f, 1e-6f) << "frame " << frame;
      ++turning;
    }
  }
  EXPECT_GE(still, 8);
  EXPECT_LE(still, 12);
  EXPECT_GE(turning, 38);
  EXPECT_NEAR(effect.m_fTime[0], 1.0f, 1e-4f);
  EXPECT_EQ(effect.m_fAngle[1], 0.0f);
}

// The beat loop of an effect ends whatever the tempo: one that is not positive counts as 120.
template <typename Effect>
void ExpectAnyTempoKeepsTheShowRunning() {
  for (float tempo : {0.0f, -60.0f}) {
    Effect effect;
    effect.m_fTempo = tempo;
    for (int i = 0; i < 100; ++i) effect.FrameMove(0, nullptr, 0.0f, 0.05f);
    EXPECT_GE(effect.m_fPhase[0], 0.0f) << tempo;
    EXPECT_LE(effect.m_fPhase[0], 0.5f) << tempo;  // wrapped on 120's beat
    EXPECT_GT(effect.m_fAngle[0], 0.0f) << tempo;
  }
}

// A mono 16-bit 44100 Hz WAVE of `seconds` whose samples swing by +-amplitude.
inline void WriteWave(const fs::path& path, int amplitude, float seconds) {
  const std::vector<uint8_t> bytes = layertest::SquareWave(amplitude, seconds);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace programtest
