// The spike ball effect without a device: the sphere and its quads, the boxes raised on them,
// the spikes' moves with the sound, and the two groups of balls.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SpikeBallEffect.h"
#include "SpikeBallGroup.h"
#include "SpikeMesh.h"

namespace {

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const D3DXVECTOR3& v) { return std::sqrt(Dot(v, v)); }

testing::AssertionResult Same(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol = 1e-5f) {
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol && std::fabs(got.z - want.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                     << ", " << want.y << ", " << want.z << ")";
}

// A group's mesh with its sphere built in system memory, as a device restore builds it.
struct Sphere {
  explicit Sphere(UINT slices = 20) : group(1) {
    group.SetMesh(slices, 1.0f);
    group.m_pMesh->BuildSphere(1.0f);
  }
  CSpikeMesh& mesh() { return *group.m_pMesh; }
  CSpikeBallGroup group;
};

TEST(SpikeMesh, SphereOfTwentySlices) {
  Sphere s;
  CSpikeMesh& m = s.mesh();
  EXPECT_EQ(m.m_nSlices, 20u);
  EXPECT_EQ(m.m_nStacks, 10u);
  EXPECT_EQ(m.m_nVertexNum, 162u);
  EXPECT_EQ(m.m_nQuadNum, 133u);
  ASSERT_EQ(m.m_Vertices.size(), 162u);
  ASSERT_EQ(m.m_Spikes.size(), 133u);
  EXPECT_TRUE(Same(m.m_Vertices[0].p, D3DXVECTOR3(0, 1, 0)));
  EXPECT_TRUE(Same(m.m_Vertices[1].p, D3DXVECTOR3(0, -1, 0)));
  EXPECT_TRUE(Same(m.m_Vertices[1].n, D3DXVECTOR3(0, -1, 0)));
  // ring 1 at phi = pi / 9; slice 5 at theta = 2 pi 5 / 19
  const float phi = D3DX_PI / 9.0f, theta = 2.0f * D3DX_PI * 5.0f / 19.0f;
  const CDX8w52PrimObjectVertex& v = m.RingVertex(1, 5);
  EXPECT_TRUE(Same(v.p, D3DXVECTOR3(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta))));
  EXPECT_TRUE(Same(v.n, v.p));
  EXPECT_NEAR(v.tu, theta / (2.0f * D3DX_PI), 1e-6f);
  EXPECT_NEAR(v.tv, phi / D3DX_PI, 1e-6f);
  // the ring's first and last vertex meet at the texture seam; the last ring mirrors the first
  for (UINT i = 1; i <= 8; ++i) EXPECT_TRUE(Same(m.RingVertex(i, 0).p, m.RingVertex(i, 19).p)) << i;
  EXPECT_NEAR(m.RingVertex(8, 0).p.y, -m.RingVertex(1, 0).p.y, 1e-6f);
  EXPECT_EQ(m.RingVertex(8, 19).tu, 1.0f);
}

TEST(SpikeMesh, FewerThanEightSlicesBecomeEight) {
  for (UINT slices : {0u, 3u, 7u, 8u}) {
    Sphere s(slices);
    EXPECT_EQ(s.group.m_nSlices, 8u) << slices;
    EXPECT_EQ(s.group.m_nQuadNum, 7u) << slices;  // one row of quads between rings 1 and 2
    EXPECT_EQ(s.mesh().m_nVertexNum, 18u) << slices;
  }
  Sphere odd(9);  // 4 stacks
  EXPECT_EQ(odd.group.m_nQuadNum, 8u);
}

TEST(SpikeMesh, EachQuadRisesOutwardWithItsSidesFacingAway) {
  Sphere s;
  CSpikeMesh& m = s.mesh();
  for (UINT q = 0; q < m.m_nQuadNum; ++q) {
    const UINT f = q / 19, k = q % 19;
    const D3DXVECTOR3 A = m.RingVertex(f + 1, k).p, B = m.RingVertex(f + 1, k + 1).p;
    const D3DXVECTOR3 C = m.RingVertex(f + 2, k).p, D = m.RingVertex(f + 2, k + 1).p;
    const D3DXVECTOR3 centre = (A + B + C + D) * 0.25f;
    const SpikeQuad& quad = m.m_Quads[q];
    EXPECT_NEAR(Length(quad.c), 1.0f, 1e-5f) << q;
    EXPECT_GT(Dot(quad.c, centre) / Length(centre), 0.99f) << q;
    EXPECT_NEAR(Dot(quad.ns, quad.c), 0.0f, 1e-4f) << q;
    EXPECT_NEAR(Dot(quad.nr, quad.c), 0.0f, 1e-4f) << q;
    // n_r points from ring f + 1 towards ring f + 2, n_s across the slices (or back)
    EXPECT_GT(std::fabs(Dot(quad.nr, C - A)), 0.5f * Length(C - A)) << q;
    EXPECT_GT(std::fabs(Dot(quad.ns, B - A)), 0.5f * Length(B - A)) << q;
  }
}

TEST(SpikeMesh, BoxesOfTheRaisedQuadsOnly) {
  Sphere s;
  CSpikeMesh& m = s.mesh();
  m.m_Spikes[0].height = 0.5f;
  m.m_Spikes[1].height = 0.01f;  // at the limit: left out
  m.m_Spikes[40].height = 0.02f;
  std::vector<CDX8w52PrimObjectVertex> v(m.m_nQuadNum * 36);
  std::vector<WORD> idx(m.m_nQuadNum * 36, 0xFFFF);
  ASSERT_EQ(m.WriteSpikes(v.data(), idx.data()), 72u);
  for (WORD i = 0; i < 72; ++i) EXPECT_EQ(idx[i], i);
  EXPECT_EQ(idx[72], 0xFFFF);

  const CDX8w52PrimObjectVertex &A = m.RingVertex(1, 0), &B = m.RingVertex(1, 1), &C = m.RingVertex(2, 0),
                                &D = m.RingVertex(2, 1);
  const D3DXVECTOR3 rise = m.m_Quads[0].c * 0.5f;
  const SpikeQuad& q = m.m_Quads[0];
  struct Corner {
    D3DXVECTOR3 p, n;
  };
  const D3DXVECTOR3 nA = A.n, nB = B.n, nC = C.n, nD = D.n;
  const Corner want[36] = {
      {A.p + rise, nA}, {C.p + rise, nC}, {B.p + rise, nB}, {C.p + rise, nC}, {D.p + rise, nD}, {B.p + rise, nB},
      {B.p, -nB},       {D.p, -nD},       {A.p, -nA},       {D.p, -nD},       {C.p, -nC},       {A.p, -nA},
      {A.p, -q.nr},     {A.p + rise, -q.nr}, {B.p, -q.nr},  {B.p, -q.nr},     {A.p + rise, -q.nr}, {B.p + rise, -q.nr},
      {C.p + rise, q.nr}, {C.p, q.nr},    {D.p + rise, q.nr}, {D.p + rise, q.nr}, {C.p, q.nr},   {D.p, q.nr},
      {B.p + rise, q.ns}, {D.p + rise, q.ns}, {B.p, q.ns},  {D.p + rise, q.ns}, {D.p, q.ns},     {B.p, q.ns},
      {C.p + rise, -q.ns}, {A.p + rise, -q.ns}, {C.p, -q.ns}, {A.p + rise, -q.ns}, {A.p, -q.ns}, {C.p, -q.ns},
  };
  for (int i = 0; i < 36; ++i) {
    EXPECT_TRUE(Same(v[i].p, want[i].p)) << "vertex " << i;
    EXPECT_TRUE(Same(v[i].n, want[i].n)) << "vertex " << i;
  }
  // raised corners keep their texture place
  EXPECT_EQ(v[1].tu, C.tu);
  EXPECT_EQ(v[1].tv, C.tv);
  // the second box is quad 40's, a little above its quad
  const CDX8w52PrimObjectVertex& a40 = m.RingVertex(3, 2);
  EXPECT_TRUE(Same(v[36].p, a40.p + m.m_Quads[40].c * 0.02f));
}

TEST(SpikeMesh, NothingRaisedNothingWritten) {
  Sphere s;
  std::vector<CDX8w52PrimObjectVertex> v(1);
  std::vector<WORD> idx(1);
  EXPECT_EQ(s.mesh().WriteSpikes(v.data(), idx.data()), 0u);
  // a move that went wrong is never drawn as a box
  s.mesh().m_Spikes[3].height = std::nanf("");
  EXPECT_EQ(s.mesh().WriteSpikes(v.data(), idx.data()), 0u);
}

// One group whose spikes are driven by hand.
class SpikeMoves : public testing::Test {
 protected:
  void SetUp() override {
    group.m_fMaxHeight = 3.0f;
    group.m_fDuration = 1.0f;
  }
  std::vector<SpikeState>& spikes() { return group.m_pMesh->m_Spikes; }
  void Step(float time, float level) { ASSERT_EQ(group.Animate(nullptr, time, level), 0); }
  CSpikeBallGroup group{1};
};

TEST_F(SpikeMoves, SilenceSinksEverySpikeByHalfAMoveToNothing) {
  for (SpikeState& s : spikes()) s.height = 1.2f;
  const struct {
    float time, height;
    bool rest;
  } frames[] = {
      {0.0f, 1.2f, false},  // sets out
      {0.5f, 0.95f, false}, {1.0f, 0.7f, false}, {1.25f, 0.7f, true},  // past the end: at rest
      {1.5f, 0.7f, false},  // sets out again
      {2.0f, 0.45f, false}, {2.6f, 0.2f, true},  {3.0f, 0.2f, false}, {3.5f, 0.0f, false}, {4.5f, 0.0f, true},
      {5.0f, 0.0f, false},  {6.5f, 0.0f, true},
  };
  for (const auto& f : frames) {
    Step(f.time, 0.19f);
    for (const SpikeState& s : spikes()) {
      ASSERT_NEAR(s.height, f.height, 1e-5f) << "time " << f.time;
      ASSERT_EQ(s.start < 0.0f, f.rest) << "time " << f.time;
    }
  }
}

TEST_F(SpikeMoves, LoudMusicPicksHeightsWithinTheLevelAndTheMaximum) {
  group.m_fMaxHeight = 100.0f;
  const float level = 0.5f;
  Step(0.0f, level);
  float low = 0.0f, high = 0.0f;
  for (const SpikeState& s : spikes()) {
    EXPECT_EQ(s.start, 0.0f);
    EXPECT_EQ(s.duration, 1.0f);
    EXPECT_LE(std::fabs(s.change), 8.0f * level);
    low = std::min(low, s.change);
    high = std::max(high, s.change);
  }
  EXPECT_LT(low, -2.0f);  // both ways over 133 spikes
  EXPECT_GT(high, 2.0f);
  Step(2.0f, level);  // every move done
  for (const SpikeState& s : spikes()) EXPECT_NEAR(s.height, std::max(0.0f, s.change), 1e-5f);

  // a lower maximum caps them
  group.m_fMaxHeight = 1.0f;
  Step(3.0f, 1.0f);
  Step(5.0f, 1.0f);
  for (const SpikeState& s : spikes()) {
    EXPECT_GE(s.height, 0.0f);
    EXPECT_LE(s.height, 1.0f);
  }
}

TEST_F(SpikeMoves, MoveOfNoDurationEndsInTheNextFrame) {
  group.m_fDuration = 0.0f;  // 刺の移動速度 = 1
  for (SpikeState& s : spikes()) s.height = 2.0f;
  Step(1.0f, 0.0f);
  // the clock standing still must not turn the move into nothing
  Step(1.0f, 0.0f);
  for (const SpikeState& s : spikes()) {
    EXPECT_NEAR(s.height, 1.5f, 1e-6f);
    EXPECT_LT(s.start, 0.0f);
  }
  Step(1.0f, 0.0f);
  Step(1.05f, 0.0f);
  for (const SpikeState& s : spikes()) EXPECT_NEAR(s.height, 1.0f, 1e-6f);
}

TEST_F(SpikeMoves, NoLengthKeepsEverySpikeDown) {
  group.m_fMaxHeight = 0.0f;  // 刺の長さ = 0
  for (int i = 0; i < 20; ++i) Step(0.3f * static_cast<float>(i), 1.0f);
  std::vector<CDX8w52PrimObjectVertex> v(1);
  std::vector<WORD> idx(1);
  for (const SpikeState& s : spikes()) EXPECT_EQ(s.height, 0.0f);
  EXPECT_EQ(group.m_pMesh->WriteSpikes(v.data(), idx.data()), 0u);
}

TEST(SpikeBallEffect, OutputHasTenBallsAndThePreviewTwoEachWithItsOwnSpikes) {
  CSpikeBallEffect effect;
  ASSERT_EQ(effect.m_pGroup[0]->m_nInstanceNum, 10);
  ASSERT_EQ(effect.m_pGroup[1]->m_nInstanceNum, 2);
  for (int g = 0; g < 2; ++g) {
    const CSpikeBallGroup& group = *effect.m_pGroup[g];
    EXPECT_EQ(group.m_nQuadNum, 133u);
    for (int i = 0; i < group.m_nInstanceNum; ++i) {
      const CSpikeBallInstance& ball = group.m_pInstances[i];
      for (float p : ball.m_fPosition) {
        EXPECT_GE(p, -20.0f);
        EXPECT_LE(p, 20.0f);
      }
      for (float angle : {ball.m_fYaw, ball.m_fPitch, ball.m_fRoll}) {
        EXPECT_GE(angle, 0.0f);
        EXPECT_LE(angle, 100.0f);
      }
    }
  }
  EXPECT_NE(effect.m_pGroup[0]->m_pInstances[0].m_fPosition[0], effect.m_pGroup[1]->m_pInstances[0].m_fPosition[0]);

  // a frame of pos 1 moves the preview's spikes and takes its length and speed
  effect.m_fSoundLevel = 1.0f;
  effect.m_fSpikeLength[1] = 0.2f;
  effect.m_fSpikeSlowness[1] = 0.5f;
  ASSERT_EQ(effect.FrameMove(1, nullptr, 0.0f, 0.1f), 0);
  ASSERT_EQ(effect.FrameMove(1, nullptr, 3.0f, 0.1f), 0);
  EXPECT_FLOAT_EQ(effect.m_pGroup[1]->m_fMaxHeight, 3.0f);
  EXPECT_FLOAT_EQ(effect.m_pGroup[1]->m_fDuration, 2.5f);
  int raised = 0;
  for (const SpikeState& s : effect.m_pGroup[1]->m_pMesh->m_Spikes) raised += s.height > 0.0f;
  EXPECT_GT(raised, 20);
  for (const SpikeState& s : effect.m_pGroup[0]->m_pMesh->m_Spikes) {
    EXPECT_EQ(s.height, 0.0f);
    EXPECT_LT(s.start, 0.0f);
  }
  EXPECT_EQ(effect.m_pGroup[0]->m_fMaxHeight, 8.0f);  // as constructed until pos 0 draws
  // the base's follower ran for pos 1 only; a level equal to it counts as lower and decays it
  EXPECT_FLOAT_EQ(effect.m_fLevel[1], 0.8f);
  EXPECT_EQ(effect.m_fLevel[0], 0.0f);
}

TEST(SpikeBallEffect, BallsSwingAboutTheCentre) {
  CSpikeBallEffect effect;
  const CSpikeBallGroup& group = *effect.m_pGroup[0];
  const CSpikeBallInstance& ball = group.m_pInstances[3];
  const D3DXVECTOR3 place(ball.m_fPosition[0], ball.m_fPosition[1], ball.m_fPosition[2]);
  for (float time : {0.0f, 10.0f}) {
    D3DXMATRIXA16 world, turn;
    group.InstanceWorld(3, time, world);
    D3DXMatrixRotationYawPitchRoll(&turn, ball.m_fYaw + 0.1f * time, ball.m_fPitch + 0.1f * time,
                                   ball.m_fRoll + 0.1f * time);
    // the ball's centre is its place turned about the origin
    D3DXVECTOR3 centre, want;
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVec3TransformCoord(&centre, &origin, &world);
    D3DXVec3TransformCoord(&want, &place, &turn);
    EXPECT_TRUE(Same(centre, want, 1e-4f)) << time;
    EXPECT_NEAR(Length(centre), Length(place), 1e-4f);
  }
}

TEST(SpikeBallEffect, ColourFromThreeSpectrumBands) {
  CSpikeBallEffect effect;
  std::vector<float> spectrum(512, 0.0f);
  spectrum[96] = 1.0f;
  spectrum[224] = 0.5f;
  spectrum[384] = 0.25f;
  effect.m_pSpectrum = spectrum.data();
  effect.m_fBrightness[0] = 0.5f;  // k = 3
  const D3DXCOLOR c = effect.BallColor(0);
  EXPECT_NEAR(c.r, 1.5f, 1e-5f);
  EXPECT_NEAR(c.g, 0.75f, 1e-5f);
  EXPECT_NEAR(c.b, 0.6f, 1e-5f);
  EXPECT_EQ(c.a, 1.0f);
  // no spectrum yet: the floor of each band
  effect.m_pSpectrum = nullptr;
  effect.m_fBrightness[1] = 1.0f;
  const D3DXCOLOR floor = effect.BallColor(1);
  EXPECT_NEAR(floor.r, 0.6f, 1e-5f);
  EXPECT_NEAR(floor.g, 0.6f, 1e-5f);
  EXPECT_NEAR(floor.b, 0.6f, 1e-5f);
}

}  // namespace

namespace {

TEST(SpikeBallEffect, FailedRestoreStopsAtTheFirstGroup) {
  CSpikeBallEffect effect;
  effect.m_pGroup[0]->m_pMesh->m_Spikes[0].height = 2.0f;
  effect.m_pGroup[1]->m_pMesh->m_Spikes[0].height = 2.0f;
  // no device: the buffers cannot be made
  EXPECT_EQ(effect.RestoreDeviceObjects(nullptr), E_FAIL);
  const CSpikeMesh& first = *effect.m_pGroup[0]->m_pMesh;
  EXPECT_EQ(first.m_Spikes[0].height, 0.0f);  // lowered before its buffers failed
  EXPECT_EQ(first.m_pVB, nullptr);
  EXPECT_EQ(first.m_pIB, nullptr);
  EXPECT_EQ(effect.m_pGroup[1]->m_pMesh->m_Spikes[0].height, 2.0f);  // never reached
  EXPECT_EQ(effect.InvalidateDeviceObjects(nullptr), 0);
}

}  // namespace
