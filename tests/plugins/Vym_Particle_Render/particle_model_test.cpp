// The particle system on its own: particle records, the pool and the effects' lists, the
// actions, the seven motions and the point vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "AttractorEffect.h"
#include "ButterflyEffect.h"
#include "ChrysanthemumEffect.h"
#include "DX8ArcBall.h"
#include "DampingAction.h"
#include "EmitEffect.h"
#include "MouseEffect.h"
#include "MoveAction.h"
#include "OrbitPointAction.h"
#include "Particle.h"
#include "ParticleDomain.h"
#include "ParticleSystem.h"
#include "SoundWaveEffect.h"
#include "SourceAction.h"
#include "SuperShapeEffect.h"
#include "win/crt.h"

namespace {

constexpr float kPi = 3.14159265358979f;
enum { kMouse, kEmit, kAttractor, kButterfly, kChrysanthemum, kSuperShapes, kSoundWave };

// Compares each axis separately within the tolerance, so a vector off by 1e-4 on every axis still
// counts as the same.
bool Same(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-4f) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// Counts the live particles across the whole pool, whichever effect owns them.
int LiveInPool(const CParticleSystemBase& system) {
  int live = 0;
  for (int i = 0; i < system.m_iParticleCount; ++i) live += system.m_ppParticles[i]->IsAlive();
  return live;
}

// Counts the live particles in one effect's list, skipping empty (null) slots.
int LiveInList(const CParticleEffect& effect) {
  int live = 0;
  for (int i = 0; i < effect.m_iCapacity; ++i) live += effect.m_ppParticles[i] && effect.m_ppParticles[i]->IsAlive();
  return live;
}

// ---- records and lists

struct CountingParticle : CParticle {
  void OnKill() override { ++kills; }
  int kills = 0;
};

TEST(Particle, LifeColoursAndSizeChangeOverTheLife) {
  CParticle p;
  // An age of -1 marks a dead particle.
  EXPECT_EQ(p.m_fAge, -1.0f);
  EXPECT_FALSE(p.IsAlive());
  for (float life : {0.0f, -3.0f, 0.0005f}) {
    p.SetLife(life);
    // A life of zero, below zero or under 0.001 is raised to 0.001.
    EXPECT_EQ(p.m_fLife, 0.001f) << life;
  }
  p.SetLife(2.0f);
  p.SetColors(D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f), D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
  // Each channel's rate is (end - start) / life. For red, (0 - 1) / 2 = -0.5, and for green, (0 -
  // 0.5) / 2 = -0.25.
  EXPECT_TRUE(p.m_ColorRate == D3DXCOLOR(-0.5f, -0.25f, 0.0f, -0.5f));
  p.SetSize(500.0f, 100.0f);
  // The size rate is (100 - 500) / 2 = -200 per second.
  EXPECT_EQ(p.m_fSizeRate, -200.0f);
  p.Start();
  EXPECT_TRUE(p.IsAlive());

  CountingParticle counted;
  counted.Start();
  counted.Kill();
  EXPECT_EQ(counted.m_fAge, -1.0f);
  EXPECT_EQ(counted.kills, 1);
}

TEST(ParticleEffect, ListReusesItsDeadBeforeThePoolAndStopsWhenBothAreSpent) {
  CParticleSystemBase system;
  // A pool of 3 particles with 2 effect slots, so the third AddEffect returns E_FAIL.
  system.Allocate(3, 2);
  CParticleEffect a, b, c;
  a.SetCapacity(2);
  b.SetCapacity(5);
  EXPECT_EQ(system.AddEffect(&a), 0);
  EXPECT_EQ(system.AddEffect(&b), 0);
  EXPECT_EQ(system.AddEffect(&c), E_FAIL);
  EXPECT_EQ(a.m_pSystem, &system);

  const D3DXVECTOR3 o(0.0f, 0.0f, 0.0f);
  const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
  // A's first two particles take pool slots 0 and 1 in order, become owned by a and are marked in
  // use.
  CParticle* first = a.AddParticle(o, 1.0f, 1.0f, o, white, white, 5.0f);
  CParticle* second = a.AddParticle(o, 1.0f, 1.0f, o, white, white, 5.0f);
  ASSERT_EQ(first, system.m_ppParticles[0]);
  ASSERT_EQ(second, system.m_ppParticles[1]);
  EXPECT_EQ(first->m_pOwner, &a);
  EXPECT_EQ(first->m_byInUse, 1);
  EXPECT_EQ(a.AddParticle(o, 1.0f, 1.0f, o, white, white, 5.0f), nullptr) << "list full of live particles";

  second->Kill();
  EXPECT_EQ(a.GetFreeParticle(), second) << "a dead listed particle comes first";
  // B gets pool slot 2, the last one. After that, nothing is left anywhere for b.
  EXPECT_EQ(b.AddParticle(o, 1.0f, 1.0f, o, white, white, 5.0f), system.m_ppParticles[2]);
  EXPECT_EQ(b.AddParticle(o, 1.0f, 1.0f, o, white, white, 5.0f), nullptr) << "the pool is spent";

  // a reset kills the list and gives it back to the pool, keeping the pointers
  a.Reset();
  EXPECT_EQ(a.m_ppParticles[0], first);
  EXPECT_FALSE(first->IsAlive());
  EXPECT_EQ(first->m_byInUse, 0);

  CParticleEffect actions;
  // With one action slot, the second AddAction is refused. The refused action remains the caller's
  // to delete.
  actions.SetActionCount(1);
  EXPECT_EQ(actions.AddAction(new CMoveAction), 0);
  auto* extra = new CMoveAction;
  EXPECT_EQ(actions.AddAction(extra), E_FAIL);
  delete extra;
}

// Worked through: 10 frames at 10 particles each list 100. After the round trip through emit, 20
// more frames give 200 births. Those first reuse the 100 dead listed particles and then take 100
// from the pool, so the list holds 200, not 300.
TEST(ParticleEffect, ComingBackAfterAResetNeverListsOneParticleTwice) {
  CParticleSystem system;
  CParticleEffect& attractor = *system.m_pEffectTable[kAttractor];
  attractor.m_pSource->m_fLifeSpread = 0.0f;  // nobody dies within the test
  system.SetType(kAttractor);
  for (int i = 0; i < 10; ++i) system.Update(nullptr, 0.0f, 0.1f);
  system.SetType(kEmit);
  system.SetType(kAttractor);
  for (int i = 0; i < 20; ++i) system.Update(nullptr, 0.0f, 0.1f);
  std::set<CParticle*> seen;
  int listed = 0;
  for (int i = 0; i < attractor.m_iCapacity; ++i)
    if (CParticle* p = attractor.m_ppParticles[i]) {
      ++listed;
      EXPECT_TRUE(seen.insert(p).second) << "slot " << i;
      EXPECT_EQ(p->m_byInUse, 1) << "slot " << i;
    }
  EXPECT_EQ(listed, 200);
}

// ---- random numbers and domains

TEST(ParticleDomain, NormalRandomIsSymmetricWithMeanDistanceSigma) {
  // A spread of 0 returns 0 without calling rand, so the next rand value from seed 3 is the same.
  win::srand(3);
  EXPECT_EQ(NormalRandom(0.0f), 0.0f);
  const int next = win::rand();
  win::srand(3);
  NormalRandom(0.0f);
  EXPECT_EQ(win::rand(), next) << "a spread of 0 draws nothing";

  // For spread 2, the mean over 20000 draws must stay near 0 and the mean absolute value near 2:
  // the spread is the average distance.
  double sum = 0.0, distance = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const float v = NormalRandom(2.0f);
    ASSERT_TRUE(std::isfinite(v));
    sum += v;
    distance += std::fabs(v);
  }
  EXPECT_NEAR(sum / n, 0.0, 0.06);
  EXPECT_NEAR(distance / n, 2.0, 0.06);
}

TEST(ParticleDomain, PointAndBlob) {
  const CParticleDomain point(CParticleDomain::kPoint, 1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(point.Generate() == D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  // The blob keeps radius 0.75 and derives two factors from it: 0.3989423 / r and -0.5 / r².
  const CParticleDomain blob(CParticleDomain::kBlob, 1.0f, -10.0f, 0.0f, 0.75f);
  EXPECT_EQ(blob.m_fRadius1, 0.75f);
  EXPECT_FLOAT_EQ(blob.m_fRadius2, 0.3989423f / 0.75f);
  EXPECT_FLOAT_EQ(blob.m_fRadius2Sqr, -0.5f / (0.75f * 0.75f));
  D3DXVECTOR3 mean(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 2000; ++i) mean += blob.Generate() / 2000.0f;
  EXPECT_TRUE(Same(mean, D3DXVECTOR3(1.0f, -10.0f, 0.0f), 0.1f));
}

// ---- actions

// One effect on a pool of its own with one source.
struct SourceBench {
  explicit SourceBench(int capacity = 2000) {
    system.Allocate(2000, 1);
    effect.SetCapacity(capacity);
    system.AddEffect(&effect);
    effect.SetActionCount(1);
    source = effect.AddSource(CParticleDomain(CParticleDomain::kPoint), 0.0f, 4.0f, 0.0f);
  }
  CParticleSystemBase system;
  CParticleEffect effect;
  CSourceAction* source = nullptr;
};

// Births are rate × elapsed truncated: 100 × 0.1 = 10 and 10 × 0.25 = 2.5 → 2. A rate above 0
// emits at least 1 even for 10/60 or 0 s, and a rate of 0 emits none.
TEST(SourceAction, EmitsRateTimesElapsedAndAtLeastOneWhileItHasARate) {
  const struct {
    float rate, elapsed;
    int emitted;
  } rows[] = {{100.0f, 0.1f, 10}, {10.0f, 1.0f / 60.0f, 1}, {10.0f, 0.25f, 2},
              {100.0f, 0.005f, 1}, {0.0f, 1.0f, 0},         {100.0f, 0.0f, 1}};
  for (const auto& r : rows) {
    SourceBench bench;
    bench.source->m_fRate = r.rate;
    bench.source->Execute(&bench.effect, r.elapsed);
    EXPECT_EQ(LiveInList(bench.effect), r.emitted) << r.rate << " x " << r.elapsed;
  }
  // a spread of 0: every particle lives exactly the mean
  SourceBench bench;
  bench.source->m_fRate = 100.0f;
  bench.source->m_fLifeMean = 8.0f;
  bench.source->Execute(&bench.effect, 0.5f);
  // 100 × 0.5 gives 50 particles, each with life exactly 8.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(bench.effect.m_ppParticles[i]->m_fLife, 8.0f);
  // neither list nor pool has room: the source stops for the frame
  SourceBench small(5);
  small.source->m_fRate = 1000.0f;
  small.source->Execute(&small.effect, 1.0f);
  // The capacity is 5 while 1000 are asked for, so the list stops at 5.
  EXPECT_EQ(LiveInList(small.effect), 5);
}

// Each particle's colour takes a random step from the previous one. Red, green and blue are kept
// within 0 and 1, and alpha is never changed. More than 100 distinct reds among 1000 shows the
// walk moves.
TEST(SourceAction, ColourJitterWalksButStaysWithinZeroAndOne) {
  win::srand(11);
  SourceBench bench;
  bench.source->m_fRate = 1000.0f;
  bench.source->m_fColorJitter = 1.0f;
  bench.source->m_StartColor = D3DXCOLOR(1.0f, 0.0f, 0.5f, 0.25f);
  bench.source->Execute(&bench.effect, 1.0f);
  std::set<float> reds;
  for (int i = 0; i < 1000; ++i) {
    const D3DXCOLOR& c = bench.effect.m_ppParticles[i]->m_StartColor;
    for (float channel : {c.r, c.g, c.b}) {
      EXPECT_GE(channel, 0.0f);
      EXPECT_LE(channel, 1.0f);
    }
    EXPECT_EQ(c.a, 0.25f) << "alpha does not walk";
    reds.insert(c.r);
  }
  EXPECT_GT(reds.size(), 100u);
  const D3DXCOLOR& last = bench.source->m_StartColor;
  EXPECT_TRUE(last == bench.effect.m_ppParticles[999]->m_StartColor) << "the source keeps the walk";

  SourceBench still;
  still.source->m_fRate = 10.0f;
  still.source->m_StartColor = D3DXCOLOR(0.3f, 0.6f, 0.9f, 1.0f);
  still.source->Execute(&still.effect, 1.0f);
  // With jitter 0, every particle gets the start colour exactly.
  EXPECT_TRUE(still.effect.m_ppParticles[9]->m_StartColor == D3DXCOLOR(0.3f, 0.6f, 0.9f, 1.0f));
}

TEST(MoveAction, AgesMovesFadesAndKillsAtTheEndOfLife) {
  SourceBench bench;
  CParticle* p = bench.effect.AddParticle(D3DXVECTOR3(1.0f, 2.0f, 3.0f), 500.0f, 100.0f, D3DXVECTOR3(10.0f, 0.0f, -5.0f),
                                          D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f), 1.0f);
  ASSERT_NE(p, nullptr);
  CMoveAction move;
  // After 0.4 s: position (1, 2, 3) + 0.4 × (10, 0, -5) = (5, 2, 1), red 1 - 0.4 = 0.6, and size
  // 500 - 0.4 × 400 = 340.
  move.Execute(&bench.effect, 0.4f);
  EXPECT_FLOAT_EQ(p->m_fAge, 0.4f);
  EXPECT_TRUE(Same(p->m_vCurrentPosition, D3DXVECTOR3(5.0f, 2.0f, 1.0f)));
  EXPECT_NEAR(p->m_CurrentColor.r, 0.6f, 1e-6f);
  EXPECT_NEAR(p->m_fCurrentSize, 340.0f, 1e-3f);
  // 0.4 + 0.6 reaches the life of 1, so the particle is killed. It stays in its list and in use.
  move.Execute(&bench.effect, 0.6f);
  EXPECT_FALSE(p->IsAlive()) << "age + elapsed reached the life";
  EXPECT_EQ(bench.effect.m_ppParticles[0], p);
  EXPECT_EQ(p->m_byInUse, 1);
  move.Execute(&bench.effect, 0.1f);
  EXPECT_EQ(p->m_fAge, -1.0f) << "the dead are left alone";
}

TEST(OrbitAndDamping, PullTowardsTheCentreAndSlowWithinTheBand) {
  SourceBench bench;
  const D3DXCOLOR c(1.0f, 1.0f, 1.0f, 1.0f);
  CParticle* near = bench.effect.AddParticle(D3DXVECTOR3(3.0f, 0.0f, 4.0f), 1.0f, 1.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), c, c, 9.0f);
  CParticle* far = bench.effect.AddParticle(D3DXVECTOR3(200.0f, 0.0f, 0.0f), 1.0f, 1.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), c, c, 9.0f);
  // The arguments are the centre, magnitude, epsilon and maximum radius 99. `far` lies at 200,
  // outside that radius.
  COrbitPointAction orbit(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 100.0f, 0.1f, 99.0f);
  orbit.Execute(&bench.effect, 0.5f);
  // d = (-3, 0, -4), r2 = 25: velocity += d x 50 / (5 + 25 + 0.1)
  EXPECT_TRUE(Same(near->m_vVelocity, D3DXVECTOR3(-3.0f, 0.0f, -4.0f) * (50.0f / 30.1f)));
  EXPECT_TRUE(Same(far->m_vVelocity, D3DXVECTOR3(0.0f, 0.0f, 0.0f))) << "beyond the maximum radius";
  COrbitPointAction unbounded(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 100.0f, 0.1f, 1e9f);
  unbounded.Execute(&bench.effect, 0.5f);
  EXPECT_LT(far->m_vVelocity.x, 0.0f) << "a maximum radius of 1e8 or more bounds nothing";

  near->m_vVelocity = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
  far->m_vVelocity = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  CDampingAction damping(D3DXVECTOR3(0.9f, 0.5f, 0.994f), 4.0f, 1e32f);
  damping.Execute(&bench.effect, 0.5f);
  // The velocity is scaled by 1 - (1 - 0.9) × 0.5 = 0.95, since `near` moves at 10, above the low
  // bound of 4.
  EXPECT_FLOAT_EQ(near->m_vVelocity.x, 10.0f * 0.95f);
  EXPECT_FLOAT_EQ(far->m_vVelocity.x, 1.0f) << "below the band";
}

// ---- the system and its motions

TEST(ParticleSystem, BuiltOnceWithSevenMotionsOnTwoThousandParticles) {
  CParticleSystem system;
  EXPECT_EQ(system.m_iParticleCount, 2000);
  EXPECT_EQ(system.m_iEffectSlots, 7);
  const int capacity[7] = {2000, 2000, 2000, 2000, 2000, 512, 512};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(system.m_pEffectTable[i]->m_iCapacity, capacity[i]) << i;
    EXPECT_EQ(system.m_ppEffects[i], system.m_pEffectTable[i]);
    EXPECT_EQ(system.m_pEffectTable[i]->m_byActive, i == 0 ? 1 : 0) << i;
  }
  EXPECT_EQ(system.m_iType, 0);
  EXPECT_EQ(system.m_fBrightness, 1.0f);
  EXPECT_EQ(system.m_fPointScale, 2.0f);
  EXPECT_FALSE(system.m_bFixedFunction);
  // The projection uses a 30° field of view (cot 15°), aspect 4/3, near 0.1 and far 500.
  const float cot15 = 1.0f / std::tan(kPi / 12.0f);
  EXPECT_NEAR(system.m_matProjection._11, cot15 / (4.0f / 3.0f), 1e-4f);
  EXPECT_NEAR(system.m_matProjection._22, cot15, 1e-4f);
  EXPECT_NEAR(system.m_matProjection._33, 500.0f / (500.0f - 0.1f), 1e-5f);
  // sources: size 500, fading to black
  const struct {
    int type;
    float rate, mean, spread;
    int actions;
  } sources[] = {{kMouse, 0.0f, 8.0f, 0.0f, 2},      {kEmit, 100.0f, 10.0f, 5.0f, 5},
                 {kAttractor, 100.0f, 15.0f, 5.0f, 2}, {kButterfly, 100.0f, 15.0f, 5.0f, 2},
                 {kChrysanthemum, 10.0f, 180.0f, 0.0f, 2}};
  for (const auto& s : sources) {
    const CSourceAction* source = system.m_pEffectTable[s.type]->m_pSource;
    ASSERT_NE(source, nullptr) << s.type;
    EXPECT_EQ(source->m_fRate, s.rate) << s.type;
    EXPECT_EQ(source->m_fLifeMean, s.mean) << s.type;
    EXPECT_EQ(source->m_fLifeSpread, s.spread) << s.type;
    EXPECT_EQ(source->m_fSize, 500.0f);
    EXPECT_TRUE(source->m_EndColor == D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(system.m_pEffectTable[s.type]->m_iActionCount, s.actions) << s.type;
  }
  EXPECT_EQ(system.m_pEffectTable[kSuperShapes]->m_pSource, nullptr);
  EXPECT_EQ(system.m_pEffectTable[kSoundWave]->m_pSource, nullptr);
}

// Seed 5 makes the random colours repeatable.
TEST(ParticleSystem, OutlineTypesTakeTheirParticlesAtOnceAndLoseThemOnLeaving) {
  win::srand(5);
  CParticleSystem system;
  for (int type : {kSuperShapes, kSoundWave}) {
    system.m_Color = D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f);
    system.SetType(type);
    // Outline types take all 512 particles at SetType itself, before any Update, with life 9999
    // and age 0.
    EXPECT_EQ(LiveInPool(system), 512) << type;
    EXPECT_EQ(LiveInList(*system.m_pEffectTable[type]), 512) << type;
    for (int i = 0; i < 512; ++i) {
      const CParticle* p = system.m_pEffectTable[type]->m_ppParticles[i];
      EXPECT_EQ(p->m_fLife, 9999.0f);
      EXPECT_EQ(p->m_fAge, 0.0f);
      if (type == kSuperShapes) {
        for (float c : {p->m_CurrentColor.r, p->m_CurrentColor.g, p->m_CurrentColor.b}) {
          EXPECT_GE(c, 0.1f);
          EXPECT_LE(c, 0.2f);
        }
      }
    }
    for (int i = 0; i < 30; ++i) system.Update(nullptr, 0.0f, 1.0f);
    EXPECT_EQ(LiveInPool(system), 512) << "outline particles never age";
    // Leaving an outline type kills all of its particles at once.
    system.SetType(kButterfly);
    EXPECT_EQ(LiveInPool(system), 0) << type;
  }
  // the sound wave's particles are a fifth of the effect colour it had then
  system.SetType(kSoundWave);
  // The colour is a fifth of the system colour: (1, 0.5, 0, 1) / 5 = (0.2, 0.1, 0, 0.2).
  EXPECT_TRUE(system.m_pEffectTable[kSoundWave]->m_ppParticles[7]->m_CurrentColor ==
              D3DXCOLOR(0.2f, 0.1f, 0.0f, 0.2f));
}

TEST(ParticleSystem, CurveTypesKeepTheirAnglesAcrossTypeChanges) {
  CParticleSystem system;
  system.SetType(kButterfly);
  for (int i = 0; i < 5; ++i) system.Update(nullptr, 0.0f, 0.2f);
  system.SetType(kChrysanthemum);
  for (int i = 0; i < 3; ++i) system.Update(nullptr, 0.0f, 0.5f);
  system.SetType(kButterfly);
  system.Update(nullptr, 0.0f, 0.2f);
  // Butterfly's t runs only while it is the type: 5 × 0.2 + 0.2 = 1.2. Chrysanthemum keeps its own
  // 3 × 0.5 = 1.5.
  EXPECT_NEAR(static_cast<CButterflyEffect*>(system.m_pEffectTable[kButterfly])->m_fT, 1.2f, 1e-5f);
  EXPECT_NEAR(static_cast<CChrysanthemumEffect*>(system.m_pEffectTable[kChrysanthemum])->m_fT, 1.5f, 1e-5f);
  system.SetType(99);
  EXPECT_EQ(system.m_iType, kButterfly) << "an index beyond the motions is refused";

  // the curves at t = 0
  EXPECT_TRUE(Same(CButterflyEffect::CurvePoint(0.0f), D3DXVECTOR3(10.0f * (std::exp(1.0f) - 2.0f), 0.0f, 0.0f)));
  EXPECT_TRUE(Same(CChrysanthemumEffect::CurvePoint(0.0f),
                   D3DXVECTOR3(30.0f, 0.0f, 6.0f * std::sin(0.8975979f * 5.0f) * 0.45f)));
  // the butterfly's emitter stands on its curve
  const D3DXVECTOR3 at = CButterflyEffect::CurvePoint(1.4f);
  system.Update(nullptr, 0.0f, 0.2f);
  EXPECT_TRUE(Same(system.m_pEffectTable[kButterfly]->m_pSource->m_PositionDomain.m_vPoint1, at));
}

TEST(ParticleSystem, MouseSpraysOnlyWhileDragging) {
  CParticleSystem system;
  CDX8ArcBall arcBall;
  // The mouse position (0.5, -0.25) maps to an emitter at (-5, 17.5, 0).
  arcBall.m_bDrag = 0;
  arcBall.m_fLastScreenX = 0.5f;
  arcBall.m_fLastScreenY = -0.25f;
  system.m_pArcBall = &arcBall;
  for (int i = 0; i < 10; ++i) system.Update(nullptr, 0.0f, 0.1f);
  EXPECT_EQ(LiveInPool(system), 0) << "no drag, nothing emitted";

  arcBall.m_bDrag = 1;
  system.Update(nullptr, 0.0f, 0.1f);
  // 10 particles in 0.1 s of drag.
  EXPECT_EQ(LiveInPool(system), 10);
  const CSourceAction* source = system.m_pEffectTable[kMouse]->m_pSource;
  EXPECT_TRUE(Same(source->m_PositionDomain.m_vPoint1, D3DXVECTOR3(-5.0f, 17.5f, 0.0f)));
  arcBall.m_fLastScreenX = 0.25f;
  system.Update(nullptr, 0.0f, 0.1f);
  // velocity from the previous point: 20 (0.5 - 0.25), 20 (-0.25 - -0.25), 10
  EXPECT_EQ(source->m_VelocityDomain.m_iKind, CParticleDomain::kPoint);
  EXPECT_TRUE(Same(source->m_VelocityDomain.m_vPoint1, D3DXVECTOR3(5.0f, 0.0f, 10.0f)));
  EXPECT_EQ(LiveInPool(system), 20);

  arcBall.m_bDrag = 0;
  // After release, 7 s is short of the 8 s life with no spread, so all 20 live. 1.1 s more passes
  // 8 s for both batches.
  for (int i = 0; i < 70; ++i) system.Update(nullptr, 0.0f, 0.1f);
  EXPECT_EQ(LiveInPool(system), 20);
  for (int i = 0; i < 11; ++i) system.Update(nullptr, 0.0f, 0.1f);
  EXPECT_EQ(LiveInPool(system), 0) << "all gone within 8 seconds of their birth";
}

TEST(ParticleSystem, EmitterBouncesInsideItsBox) {
  CEmitEffect emit;
  emit.m_pSource->m_fRate = 0.0f;
  // The rate is 0, so only the emitter moves. The 5 s step counts as 1 s.
  emit.Update(5.0f);  // capped at 1 s
  EXPECT_TRUE(Same(emit.m_vEmitter, D3DXVECTOR3(2.0f, 20.6f, 6.3f)));
  const struct {
    D3DXVECTOR3 at, velocity, turned;
  } rows[] = {{D3DXVECTOR3(19.5f, 20.0f, 0.0f), D3DXVECTOR3(1.0f, 1.0f, 1.0f), D3DXVECTOR3(-1.0f, 1.0f, 1.0f)},
              {D3DXVECTOR3(0.0f, 10.2f, 0.0f), D3DXVECTOR3(1.0f, -1.0f, 1.0f), D3DXVECTOR3(1.0f, 1.0f, 1.0f)},
              {D3DXVECTOR3(0.0f, 29.9f, -19.9f), D3DXVECTOR3(1.0f, 1.0f, -1.0f), D3DXVECTOR3(1.0f, -1.0f, 1.0f)}};
  for (const auto& r : rows) {
    emit.m_vEmitter = r.at;
    emit.m_vEmitterVelocity = r.velocity;
    emit.Update(1.0f);
    EXPECT_TRUE(Same(emit.m_vEmitterVelocity, r.turned)) << r.at.x << "," << r.at.y << "," << r.at.z;
    // The source stands at the old point plus the old velocity. The velocity is turned only for
    // the next step, one axis per face the step would cross.
    EXPECT_TRUE(Same(emit.m_pSource->m_PositionDomain.m_vPoint1, r.at + r.velocity));
  }
}

TEST(ParticleSystem, AttractorStepsOncePerFrameFromItsOldPoint) {
  CAttractorEffect attractor;
  attractor.m_pSource->m_fRate = 0.0f;
  attractor.Update(0.5f);
  // The source stands on the attractor's old point (-1, 1, 1) before the step.
  EXPECT_TRUE(Same(attractor.m_pSource->m_PositionDomain.m_vPoint1, D3DXVECTOR3(-1.0f, 1.0f, 1.0f)));
  // x' = x + (y - x) 0.1, y' = y + ((28 - z) x - y) 0.01, z' = z + (x y - 8/3 z) 0.01
  EXPECT_NEAR(attractor.m_fX, -0.8f, 1e-6f);
  EXPECT_NEAR(attractor.m_fY, 1.0f + (-27.0f - 1.0f) * 0.01f, 1e-6f);
  EXPECT_NEAR(attractor.m_fZ, 1.0f + (-1.0f - 8.0f / 3.0f) * 0.01f, 1e-6f);
  const float x = attractor.m_fX;
  // An elapsed time of 0 still takes one step, and the source then stands on the point before that
  // step.
  attractor.Update(0.0f);
  EXPECT_NEAR(attractor.m_pSource->m_PositionDomain.m_vPoint1.x, x, 1e-6f);
}

TEST(ParticleSystem, SuperShapesFollowTheirOutline) {
  CParticleSystem system;
  system.SetType(kSuperShapes);
  system.Update(nullptr, 0.0f, 0.75f);
  const CParticleEffect& shapes = *system.m_pEffectTable[kSuperShapes];
  for (int i : {0, 100, 255, 511}) {
    // Each of the 512 particles sits on the outline point of its index at the total time 0.75,
    // with size 300.
    EXPECT_TRUE(Same(shapes.m_ppParticles[i]->m_vCurrentPosition, CSuperShapeEffect::OutlinePoint(i, 0.75f))) << i;
    EXPECT_EQ(shapes.m_ppParticles[i]->m_fCurrentSize, 300.0f);
  }
  for (float t : {0.0f, 3.0f, 17.0f}) EXPECT_TRUE(Same(CSuperShapeEffect::OutlinePoint(0, t), D3DXVECTOR3(8.0f, 0.0f, 0.0f)));
}

TEST(ParticleSystem, SoundWaveLaysTheSamplesOut) {
  CParticleSystem system;
  std::vector<short> samples(1024);
  // The samples cycle through -9000 to 9000 in steps of 3000, so sample 3 is 0 and lies on the
  // line y = 15.
  for (int i = 0; i < 1024; ++i) samples[i] = static_cast<short>((i % 7) * 3000 - 9000);
  system.m_pSampleBuffer = samples.data();
  system.m_Color = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
  system.SetType(kSoundWave);
  const struct {
    float level, size;
  } rows[] = {{0.0f, 50.0f}, {20000.0f / 35000.0f, 50.0f + 450.0f * 20000.0f / 35000.0f},
              {65535.0f / 35000.0f, 50.0f + 450.0f * 65535.0f / 35000.0f}};
  for (const auto& r : rows) {
    system.m_fSoundLevel = r.level;
    system.Update(nullptr, 0.0f, 0.05f);
    const CParticleEffect& wave = *system.m_pEffectTable[kSoundWave];
    for (int i : {0, 3, 256, 511}) {
      const CParticle* p = wave.m_ppParticles[i];
      EXPECT_TRUE(Same(p->m_vCurrentPosition,
                       D3DXVECTOR3((static_cast<float>(i) / 512.0f - 0.5f) * 22.0f, samples[i] / 7120.0f + 15.0f, 0.0f)))
          << i;
      EXPECT_NEAR(p->m_fCurrentSize, r.size, 1e-3f);
    }
  }
  EXPECT_GT(system.m_pEffectTable[kSoundWave]->m_ppParticles[0]->m_fCurrentSize, 500.0f) << "loud sound goes beyond 500";
  system.m_pSampleBuffer = nullptr;
  system.Update(nullptr, 0.0f, 0.05f);
  // Without a sample buffer, every particle sits at y = 15.
  EXPECT_EQ(system.m_pEffectTable[kSoundWave]->m_ppParticles[3]->m_vCurrentPosition.y, 15.0f) << "no samples: a flat line";
}

TEST(ParticleSystem, FrameHandsTheColourToTheCurrentMotion) {
  CParticleSystem system;
  system.m_Color = D3DXCOLOR(0.2f, 0.4f, 0.6f, 0.8f);
  system.m_fColorful = 0.6f;
  system.SetType(kEmit);
  system.Update(nullptr, 0.0f, 0.1f);
  const CSourceAction* source = system.m_pEffectTable[kEmit]->m_pSource;
  EXPECT_TRUE(source->m_StartColor == system.m_Color);
  // The jitter is colourfulness × 0.5, so 0.6 gives 0.3.
  EXPECT_FLOAT_EQ(source->m_fColorJitter, 0.3f);
  EXPECT_EQ(system.m_pEffectTable[kAttractor]->m_pSource->m_fColorJitter, 0.0f) << "only the current motion";
  system.SetType(kSuperShapes);
  system.Update(nullptr, 0.0f, 0.1f);
  EXPECT_TRUE(system.m_pEffectTable[kSuperShapes]->m_Color == system.m_Color);
}

TEST(ParticleSystem, CamerasOfTheMotions) {
  D3DXMATRIXA16 world;
  D3DXVECTOR3 eye, at;
  const float t = 2.0f;
  for (int type : {kMouse, kSoundWave}) {
    CParticleSystem::Camera(type, t, world, eye, at);
    // Mouse and sound wave share a fixed camera with an unrotated world.
    EXPECT_TRUE(Same(eye, D3DXVECTOR3(0.0f, 8.1f, -30.0f)));
    EXPECT_TRUE(Same(at, D3DXVECTOR3(0.0f, 15.0f, 0.0f)));
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._13, 0.0f);
  }
  CParticleSystem::Camera(kEmit, t, world, eye, at);
  EXPECT_NEAR(world._11, std::cos(t), 1e-6f);
  EXPECT_TRUE(Same(eye, D3DXVECTOR3(0.0f, 8.1f, -30.0f)));
  CParticleSystem::Camera(kAttractor, t, world, eye, at);
  EXPECT_NEAR(world._11, std::cos(t), 1e-6f);
  EXPECT_TRUE(Same(eye, D3DXVECTOR3(-50.0f * std::cos(0.65f * t), 15.0f * std::sin(0.5f * t), -80.0f * std::sin(0.5f * t))));
  EXPECT_TRUE(Same(at, D3DXVECTOR3(0.0f, 10.0f * std::cos(0.83f * t), 0.0f)));
  for (int type : {kButterfly, kChrysanthemum}) {
    CParticleSystem::Camera(type, t, world, eye, at);
    EXPECT_NEAR(world._22, std::cos(0.1f * t), 1e-6f);
    EXPECT_TRUE(Same(at, D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
  }
  CParticleSystem::Camera(kSuperShapes, t, world, eye, at);
  EXPECT_TRUE(Same(eye, D3DXVECTOR3(-10.0f * std::cos(0.65f * t), 5.0f * std::sin(0.5f * t), -30.0f * std::sin(0.3f * t))));
}

TEST(ParticleSystem, VerticesCarryTheLiveParticlesInPoolOrder) {
  const struct {
    D3DXCOLOR color;
    float brightness;
    DWORD argb;
  } colours[] = {{D3DXCOLOR(1.0f, 0.5f, 0.25f, 1.0f), 1.0f, 0xFFFF7F3Fu},
                 {D3DXCOLOR(1.0f, 0.5f, 0.25f, 0.0f), 0.5f, 0x007F3F1Fu},
                 {D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0x00000000u},
                 // above 1 the channels keep their low 8 bits, as the vertex colour always has
                 {D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f), 2.0f, 0xFEFE0000u}};
  // Each channel is value × brightness × 255 truncated. For example, 0.25 × 0.5 × 255 = 31.875
  // becomes 0x1F, and 2 × 255 = 510 keeps its low byte 0xFE.
  for (const auto& c : colours) EXPECT_EQ(CParticleSystem::VertexColor(c.color, c.brightness), c.argb) << c.brightness;

  CParticleSystem system;
  system.m_fPointScale = 1.5f;
  system.m_fBrightness = 1.0f;
  // Pool slots 4, 9 and 1500 are the only live particles. The vertices follow pool order, and each
  // size is 100 × point scale 1.5 = 150.
  for (int i : {4, 9, 1500}) {
    CParticle* p = system.m_ppParticles[i];
    p->Start();
    p->m_vCurrentPosition = D3DXVECTOR3(static_cast<float>(i), 1.0f, 2.0f);
    p->m_fCurrentSize = 100.0f;
    p->m_CurrentColor = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
  }
  std::vector<ParticlePointVertex> vertices(2000);
  ASSERT_EQ(system.FillVertices(vertices.data()), 3);
  EXPECT_EQ(vertices[0].x, 4.0f);
  EXPECT_EQ(vertices[1].x, 9.0f);
  EXPECT_EQ(vertices[2].x, 1500.0f);
  EXPECT_EQ(vertices[2].size, 150.0f);
  EXPECT_EQ(vertices[2].color, 0xFFFFFFFFu);
}

}  // namespace
