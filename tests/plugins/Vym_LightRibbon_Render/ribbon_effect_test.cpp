// The ribbon effect without a device: where the ribbons are placed, the points and band of an
// arc, and how the sound turns and widens them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RibbonEffect.h"
#include "win/crt.h"

namespace {

constexpr float kDegree = D3DX_PI / 180.0f;

// The C runtime's sequence from a seed, as the effect draws from it.
struct MsvcRand {
  explicit MsvcRand(unsigned seed) : x(seed) {}
  int operator()() {
    x = x * 214013u + 2531011u;
    return static_cast<int>((x >> 16) & 0x7FFF);
  }
  unsigned x;
};

TEST(RibbonEffect, FiftyRibbonsForTheOutputAndTwelveForThePreviewFromTheProcessSequence) {
  win::srand(4242);
  CRibbonEffect effect;
  ASSERT_EQ(effect.m_nRibbonNum[0], 50);
  ASSERT_EQ(effect.m_nRibbonNum[1], 12);  // 50 / 4, not 12.5
  MsvcRand r(4242);
  for (int pos = 0; pos < 2; ++pos)
    for (int i = 0; i < effect.m_nRibbonNum[pos]; ++i) {
      const CRibbonArc& ribbon = effect.m_pRibbons[pos][i];
      const float radius = static_cast<float>(r()) * 2.5f / 32767.0f + 0.5f;
      const float step = (static_cast<float>(r()) * 15.0f / 32767.0f + 5.0f) * kDegree;
      const float roll = static_cast<float>(r()), pitch = static_cast<float>(r()), yaw = static_cast<float>(r());
      D3DXMATRIXA16 turn;
      D3DXMatrixRotationYawPitchRoll(&turn, yaw, pitch, roll);
      float move[3];
      for (float& m : move) m = (static_cast<float>(r()) / 32767.0f - 0.5f) * 2.0f;
      ASSERT_NEAR(ribbon.m_fRadius, radius, 1e-6f) << pos << "/" << i;
      ASSERT_NEAR(ribbon.m_fStep, step, 1e-6f);
      EXPECT_GE(ribbon.m_fRadius, 0.5f);
      EXPECT_LE(ribbon.m_fRadius, 3.0f);
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) ASSERT_NEAR(ribbon.m_matWorld.m[row][col], turn.m[row][col], 1e-5f);
      for (int col = 0; col < 3; ++col) {
        ASSERT_NEAR(ribbon.m_matWorld.m[3][col], move[col], 1e-6f);
        EXPECT_LE(std::fabs(move[col]), 1.0f);
      }
      EXPECT_EQ(ribbon.m_matWorld.m[3][3], 1.0f);
    }
}

TEST(RibbonArc, ThirtyTwoPointsAlongItsCircle) {
  CRibbonArc arc;
  arc.m_fRadius = 2.0f;
  arc.m_fStep = 0.1f;
  D3DXVECTOR3 points[CRibbonArc::kPointNum];
  arc.MakePoints(0, nullptr, 0.3f, points);
  for (int k = 0; k < CRibbonArc::kPointNum; ++k) {
    const float theta = 0.3f + 0.1f * static_cast<float>(k);
    EXPECT_EQ(points[k].x, 0.0f);
    EXPECT_NEAR(points[k].y, 2.0f * std::sin(theta), 1e-5f) << k;
    EXPECT_NEAR(points[k].z, -2.0f * std::cos(theta), 1e-5f) << k;
  }
}

TEST(RibbonArc, LengthSetsTheSpanOfTheArc) {
  const struct {
    float length, degrees;
  } rows[] = {{0.5f, 155.0f}, {1.0f, 310.0f}, {0.0f, 0.0f}};
  for (const auto& row : rows) {
    CRibbonArc arc;
    arc.m_fStep = row.length * CRibbonEffect::kStepPerLength;
    D3DXVECTOR3 points[CRibbonArc::kPointNum];
    arc.MakePoints(0, nullptr, 0.0f, points);
    const float last = std::atan2(points[31].y, -points[31].z);  // angle of the last point
    const float span = std::fmod(last / kDegree + 360.0f, 360.0f);
    EXPECT_NEAR(span, row.degrees, 0.01f) << row.length;
  }
}

TEST(RibbonLine, EachPointWidenedAcrossX) {
  CRibbonLine line(32, 0.5f);
  ASSERT_EQ(line.GetPolyLineNum(), 32);
  for (int i = 0; i < 32; ++i) line.m_pPoints[i] = D3DXVECTOR3(0.25f, static_cast<float>(i), -1.0f);
  line.m_fWidth = 0.4f;
  std::vector<CDX8w52PrimObjectVertex> v(64);
  line.Generate(v.data(), nullptr, 32, PRIMVERTEX_POSNORMTEX);
  for (int i : {0, 7, 31}) {
    const CDX8w52PrimObjectVertex &left = v[2 * i], &right = v[2 * i + 1];
    EXPECT_NEAR(left.p.x, 0.05f, 1e-6f);
    EXPECT_NEAR(right.p.x, 0.45f, 1e-6f);
    for (const auto* p : {&left, &right}) {
      EXPECT_EQ(p->p.y, static_cast<float>(i));
      EXPECT_EQ(p->p.z, -1.0f);
      EXPECT_EQ(p->n.x, 0.0f);  // pointing away from the arc's centre
      EXPECT_EQ(p->n.y, static_cast<float>(i));
      EXPECT_EQ(p->n.z, -1.0f);
      EXPECT_FLOAT_EQ(p->tv, static_cast<float>(i) / 31.0f);
    }
    EXPECT_EQ(left.tu, 0.0f);
    EXPECT_EQ(right.tu, 1.0f);
  }
  // no sound, no width: both sides meet
  line.m_fWidth = 0.0f;
  line.Generate(v.data(), nullptr, 32, PRIMVERTEX_POSNORMTEX);
  EXPECT_EQ(v[10].p.x, v[11].p.x);
}

TEST(RibbonEffect, SoundTurnsAndWidensTheRibbonsAndSilenceStopsThem) {
  CRibbonEffect effect;
  ASSERT_EQ(effect.RestoreDeviceObjects(nullptr), 0);
  ASSERT_NE(effect.m_pLine, nullptr);
  EXPECT_EQ(effect.m_pLine->m_fWidth, 0.5f);
  effect.m_fRotationSpeed[0] = 0.2f;

  // a steady level of 0.8: the follower takes it at once, the smoothed level creeps up
  float smooth = 0.0f, angle = 0.0f;
  for (int frame = 0; frame < 50; ++frame) {
    effect.m_fSoundLevel = 0.8f;
    ASSERT_EQ(effect.FrameMove(0, nullptr, 0.1f * static_cast<float>(frame), 0.1f), 0);
    // an equal level is not louder: the follower swings between 0.8 and 0.64
    ASSERT_NEAR(effect.m_fLevel[0], frame % 2 ? 0.64f : 0.8f, 1e-6f) << frame;
    smooth += (effect.m_fLevel[0] - smooth) * 0.1f * 0.5f;
    angle += smooth * 0.2f * 0.5f;
    ASSERT_NEAR(effect.m_fSmoothLevel[0], smooth, 1e-5f) << frame;
    ASSERT_NEAR(effect.m_fArcAngle[0], angle, 1e-5f) << frame;
    ASSERT_NEAR(effect.m_pLine->m_fWidth, effect.m_fLevel[0] * 0.5f, 1e-6f);
  }
  EXPECT_GT(effect.m_fArcAngle[0], 0.1f);
  EXPECT_EQ(effect.m_fArcAngle[1], 0.0f);  // the preview's own angle

  // silence: the ribbons narrow by the follower's factor every frame, at once to nothing in a
  // frame of half a second, and stop turning as the smoothed level dies away
  effect.m_fSoundLevel = 0.0f;
  for (int frame = 0; frame < 6; ++frame) {
    const float width = effect.m_pLine->m_fWidth;
    effect.FrameMove(0, nullptr, 0.0f, 0.1f);
    ASSERT_NEAR(effect.m_pLine->m_fWidth, width * 0.8f, 1e-6f) << frame;
  }
  effect.FrameMove(0, nullptr, 0.0f, 0.5f);
  EXPECT_EQ(effect.m_pLine->m_fWidth, 0.0f);
  for (int frame = 0; frame < 2000; ++frame) effect.FrameMove(0, nullptr, 0.0f, 0.1f);
  const float resting = effect.m_fArcAngle[0];
  effect.FrameMove(0, nullptr, 0.0f, 0.1f);
  EXPECT_NEAR(effect.m_fArcAngle[0], resting, 1e-6f);

  // the angle grows per frame, not per second
  CRibbonEffect other;
  other.m_fRotationSpeed[0] = 1.0f;
  other.m_fSmoothLevel[0] = 0.5f;
  other.m_fLevel[0] = 0.5f;
  other.m_fSoundLevel = 0.0f;
  other.FrameMove(0, nullptr, 0.0f, 0.0f);
  EXPECT_NEAR(other.m_fArcAngle[0], 0.25f, 1e-6f);

  effect.Reset(0);
  EXPECT_EQ(effect.m_fArcAngle[0], 0.0f);
  EXPECT_EQ(effect.m_fSmoothLevel[0], 0.0f);
  EXPECT_EQ(effect.m_fLevel[0], 0.0f);
  ASSERT_EQ(effect.InvalidateDeviceObjects(nullptr), 0);
  EXPECT_EQ(effect.m_pLine, nullptr);
  effect.FrameMove(0, nullptr, 0.0f, 0.1f);  // no line: nothing to widen, and no crash
}

TEST(RibbonEffect, CameraAndColour) {
  CRibbonEffect effect;
  effect.FrameMove(0, nullptr, 2.0f, 0.0f);
  const D3DXVECTOR3 eye = CRibbonEffect::CameraEye(2.0f);
  EXPECT_NEAR(eye.x, 5.0f * std::sin(2.0f), 1e-5f);
  EXPECT_NEAR(eye.y, 10.0f * std::sin(0.74f), 1e-5f);
  EXPECT_EQ(eye.z, -10.0f);
  D3DXMATRIXA16 view;
  const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(effect.m_matView.m[i / 4][i % 4], view.m[i / 4][i % 4], 1e-5f);

  std::vector<float> spectrum(512, 0.0f);
  spectrum[64] = 0.8f;
  spectrum[224] = 0.3f;
  spectrum[384] = 0.0f;
  effect.m_pSpectrum = spectrum.data();
  effect.m_fBrightness[1] = 0.5f;  // B = 1.5
  const D3DXCOLOR c = effect.RibbonColor(1);
  EXPECT_NEAR(c.r, 1.5f, 1e-5f);
  EXPECT_NEAR(c.g, 0.75f, 1e-5f);
  EXPECT_NEAR(c.b, 0.3f, 1e-5f);
  EXPECT_EQ(c.a, 0.0f);
}

}  // namespace
