#include "DX8Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Lets a test load a state of its choice, to check the transition and tempering against the
// reference generator independently of the seeding.
class LoadableRandom : public CDX8Random {
 public:
  void LoadState(const DWORD* words) {
    for (int i = 0; i < kStateSize; ++i) m_dwState[i] = words[i];
    m_iIndex = kStateSize;
  }
  int Index() const { return m_iIndex; }
};

std::vector<DWORD> InitGenrandState(DWORD seed) {
  std::vector<DWORD> s(CDX8Random::kStateSize);
  s[0] = seed;
  for (DWORD i = 1; i < s.size(); ++i) s[i] = 1812433253u * (s[i - 1] ^ (s[i - 1] >> 30)) + i;
  return s;
}

TEST(DX8Random, TransitionAndTemperingGiveTheReferenceSequence) {
  // MT19937 seeded with init_genrand(5489): the reference outputs, and the 10000th value the
  // C++ standard fixes for its default-seeded mt19937.
  LoadableRandom r;
  r.LoadState(InitGenrandState(5489).data());
  const DWORD first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  for (DWORD want : first) EXPECT_EQ(r.GetInteger(), want);
  for (int i = 5; i < 9999; ++i) r.GetInteger();
  EXPECT_EQ(r.GetInteger(), 4123659995u);
}

TEST(DX8Random, SeedingMatchesTheReferenceGeneratorLoadedWithTheSameState) {
  for (DWORD seed : {1u, 4357u, 5489u, 0xFFFFFFFFu}) {
    // The 69069 seeding, loaded into the library generator as its textual state.
    std::ostringstream text;
    DWORD x = seed | 1u;
    for (int i = 0; i < CDX8Random::kStateSize; ++i, x *= 69069u) text << x << ' ';
    text << CDX8Random::kStateSize;
    std::mt19937 ref;
    std::istringstream in(text.str());
    in >> ref;
    ASSERT_TRUE(in) << seed;

    CDX8Random r(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(r.GetInteger(), ref()) << "seed " << seed << " draw " << i;
  }
}

TEST(DX8Random, SeedLowestBitIsForcedAndDefaultSeedIs4357) {
  CDX8Random a(4356), b(4357), c;
  for (int i = 0; i < 1000; ++i) {
    const DWORD v = b.GetInteger();
    ASSERT_EQ(a.GetInteger(), v);
    ASSERT_EQ(c.GetInteger(), v);
  }
  CDX8Random d(4358);
  CDX8Random e(4357);
  EXPECT_NE(d.GetInteger(), e.GetInteger());
}

TEST(DX8Random, FirstDrawAfterSeedingRegeneratesTheState) {
  LoadableRandom r;
  r.SetSeed(99);
  EXPECT_EQ(r.Index(), CDX8Random::kStateSize);
  r.GetInteger();
  EXPECT_EQ(r.Index(), 1);
  // Reseeding mid-sequence starts the sequence over.
  const DWORD again = (r.SetSeed(99), r.GetInteger());
  CDX8Random fresh(99);
  EXPECT_EQ(again, fresh.GetInteger());
}

TEST(DX8Random, UniformGettersScaleTheIntegerByTwoToTheMinus32) {
  CDX8Random ints(7), reals(7), ranged(7), flat(7);
  for (int i = 0; i < 5000; ++i) {
    const double y = ints.GetInteger();
    const double u = reals.Get();
    ASSERT_EQ(u, y / 4294967296.0);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    const double g = ranged.GetInRange(-3.0, 5.0);
    ASSERT_DOUBLE_EQ(g, -3.0 + y / 4294967296.0 * 8.0);
    ASSERT_EQ(flat.GetInRange(5.0, 5.0), 5.0);
  }
}

TEST(DX8Random, GaussHasTheAskedMeanAndDeviation) {
  CDX8Random r(12345);
  const int n = 200000;
  double sum = 0, sumSq = 0;
  for (int i = 0; i < n; ++i) {
    const double g = r.GetGauss(0.0, 1.0);
    ASSERT_TRUE(std::isfinite(g));
    sum += g;
    sumSq += g * g;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(sumSq / n - mean * mean, 1.0, 0.02);

  // Mean and deviation only shift and scale the same draw.
  CDX8Random a(3), b(3);
  for (int i = 0; i < 100; ++i) ASSERT_NEAR(a.GetGauss(10.0, 2.0), 10.0 + 2.0 * b.GetGauss(0.0, 1.0), 1e-12);
}

}  // namespace
