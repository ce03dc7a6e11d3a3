// The effect base of the generated-geometry layers: its clock, its sound follower and what a
// new effect reports before its layer first draws.
#include <gtest/gtest.h>

#include "LayerEffect.h"

namespace {

// A new effect before its layer draws: tempo 120, all per-position clocks, levels, modes and slots
// at zero or empty, and selection -1. Its device steps and Render succeed with a null device.
TEST(LayerEffect, StartsAtTempo120WithClocksAtZero) {
  CLayerEffect effect;
  EXPECT_EQ(effect.m_fTempo, 120.0f);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(effect.m_fTime[pos], 0.0f);
    EXPECT_EQ(effect.m_fLevel[pos], 0.0f);
    EXPECT_EQ(effect.m_byMode[pos], 0);
    EXPECT_EQ(effect.m_dwSpare[pos], 0u);
    EXPECT_EQ(effect.m_pTexture[pos], nullptr);
    EXPECT_EQ(effect.m_iSelection[pos], -1);
  }
  EXPECT_EQ(effect.Render(0, nullptr, 0.0f, 0.1f), 0);
  EXPECT_EQ(effect.RestoreDeviceObjects(nullptr), 0);
  EXPECT_EQ(effect.InvalidateDeviceObjects(nullptr), 0);
}

TEST(LayerEffect, FollowerTakesHigherLevelsAtOnceAndDecaysOtherwise) {
  struct Step {
    float level, elapsed, expected;
    const char* why;
  };
  // The follower keeps a level higher than the current one. Otherwise it multiplies by 1 - 2 x
  // elapsed, floored at 0: 0.02 s gives 0.96, 0.1 s gives 0.8, 0.5 s gives 0, and 0.8 s would give
  // -0.6 but stays 0.
  const Step steps[] = {
      {0.6f, 0.02f, 0.6f, "a constant level is followed after the first frame"},
      {0.6f, 0.02f, 0.6f * 0.96f, "an equal level counts as lower: it decays"},
      {0.0f, 0.1f, 0.6f * 0.96f * 0.8f, "silence decays by 1 - 2 x elapsed"},
      {0.3f, 0.1f, 0.6f * 0.96f * 0.8f * 0.8f, "a lower level decays as well"},
      {0.9f, 0.1f, 0.9f, "a higher level is taken at once"},
      {0.0f, 0.5f, 0.0f, "a step of half a second ends it"},
      {0.0f, 0.8f, 0.0f, "a longer step never makes it negative"},
  };
  CLayerEffect effect;
  float clock = 0.0f;
  for (const Step& s : steps) {
    effect.m_fSoundLevel = s.level;
    // Each FrameMove also advances the position's clock by elapsed, so the clock sums the steps.
    EXPECT_EQ(effect.FrameMove(0, nullptr, 0.0f, s.elapsed), 0);
    clock += s.elapsed;
    EXPECT_NEAR(effect.m_fLevel[0], s.expected, 1e-6f) << s.why;
    EXPECT_NEAR(effect.m_fTime[0], clock, 1e-6f);
  }
  EXPECT_EQ(effect.m_fTime[1], 0.0f);  // the other pos did not move
}

TEST(LayerEffect, ResetOfOnePosLeavesTheOther) {
  CLayerEffect effect;
  effect.m_fSoundLevel = 0.5f;
  // Gives the two positions different clocks so the reset can be told apart.
  effect.FrameMove(0, nullptr, 0.0f, 0.25f);
  effect.FrameMove(1, nullptr, 0.0f, 0.75f);
  effect.Reset(0);
  EXPECT_EQ(effect.m_fTime[0], 0.0f);
  EXPECT_EQ(effect.m_fLevel[0], 0.0f);
  EXPECT_EQ(effect.m_fTime[1], 0.75f);
  EXPECT_EQ(effect.m_fLevel[1], 0.5f);
}

TEST(LayerEffect, DefaultCameraLooksAtTheOrigin) {
  CLayerEffect effect;
  effect.m_vLookAt[1] = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
  // Resets the look-at point of each position, including the one set above, and a projection with
  // a 30 degree field, 4:3 aspect and far plane 500.
  effect.SetDefaultCamera();
  D3DXMATRIX expected;
  D3DXMatrixPerspectiveFovLH(&expected, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(effect.m_matProjection.m[i / 4][i % 4], expected.m[i / 4][i % 4]);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(effect.m_vLookAt[pos].x, 0.0f);
    EXPECT_EQ(effect.m_vLookAt[pos].y, 0.0f);
    EXPECT_EQ(effect.m_vLookAt[pos].z, 0.0f);
  }
}

}  // namespace
