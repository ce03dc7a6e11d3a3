// Knot tube and gear: counts, index patterns, curve values, part table, invariants for every
// vertex kind, and parameters a stored scene may carry that give no geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "DX8w52PrimObj_Gear.h"
#include "DX8w52PrimObj_Knot.h"
#include "toolkit2_check.h"

namespace {

using toolkit2::GenerateChecked;
using toolkit2::Near3;

// The stride 40 case gives a kind more room than it writes, to check that the stride is honoured
// and not assumed.
struct KindCase {
  int stride, kind;
};
const KindCase kKinds[] = {{32, PRIMVERTEX_POSNORMTEX}, {20, PRIMVERTEX_POSTEX}, {56, PRIMVERTEX_BUMP},
                           {24, PRIMVERTEX_POSNORM},     {12, PRIMVERTEX_POS},     {40, PRIMVERTEX_POSNORMTEX}};

// Knot makes the protected RadialFunction callable from the tests.
class Knot : public CDX8w52PrimObj_Knot {
 public:
  using CDX8w52PrimObj_Knot::RadialFunction;
};

TEST(KnotPrimitive, SmallTubeHasItsCountsAndIndexPattern) {
  CDX8w52PrimObj_Knot knot;
  // Defaults: (100 + 1) rings × (8 + 1) sides = 909 vertices. 99 × 8 cells × 6 = 4752 indices.
  EXPECT_EQ(knot.GetNumVertices(), 909u);  // the defaults, 100 x 8
  EXPECT_EQ(knot.GetNumIndices(), 4752u);
  // Division 4 × 3 gives 5 × 4 = 20 vertices and 3 × 3 × 6 = 54 indices, with 4 vertices per ring.
  knot.SetDivision(4, 3);
  EXPECT_EQ(knot.m_nVertexCount, 20);
  EXPECT_EQ(knot.m_nIndexCount, 54);
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.kind);
    const toolkit2::Mesh m = GenerateChecked(knot, k.stride, k.kind);
    ASSERT_EQ(m.indices, 54u);
    // The last cell is ring 2, side 2: 2 × 4 + 2 = 10, then the next ring (14), then each one's
    // next side.
    const WORD first[6] = {0, 4, 1, 4, 5, 1}, last[6] = {10, 14, 11, 14, 15, 11};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(m.index[i], first[i]);
      EXPECT_EQ(m.index[48 + i], last[i]);
    }
  }
}

TEST(KnotPrimitive, CurveAndRadiusValues) {
  Knot knot;
  EXPECT_TRUE(Near3(knot.LineFunction(0.0f), D3DXVECTOR3(2.2f, 0, 0)));
  EXPECT_TRUE(Near3(knot.LineFunction(0.25f), D3DXVECTOR3(0, -0.4f, -0.4f)));
  // Shape numbers without a curve of their own draw curve 0 rather than nothing.
  knot.SetShape(7);
  EXPECT_TRUE(Near3(knot.LineFunction(0.25f), D3DXVECTOR3(0, -0.4f, -0.4f)));
  knot.SetShape(2);
  // Scaled by 2, shape 2 starts at (3, 0, 0).
  knot.SetScale(2.0f);
  EXPECT_TRUE(Near3(knot.LineFunction(0.0f), D3DXVECTOR3(3.0f, 0, 0)));

  knot.SetRadius(0.2f);
  knot.SetScale(2.0f);
  // Radius 0.2 at scale 2 gives 0.4. A swell of 0.5 adds or subtracts 1.0 at quarter and
  // three-quarter turns, giving 1.4 and −0.6. Swells of 0.01 and below leave 0.4.
  struct {
    float swell, t, want;
  } const cases[] = {{0.5f, 0.0f, 0.4f}, {0.5f, 0.25f, 1.4f}, {0.5f, 0.75f, -0.6f}, {0.005f, 0.25f, 0.4f},
                     {0.01f, 0.25f, 0.4f}};
  for (const auto& c : cases) {
    knot.m_fSwell = c.swell;
    EXPECT_NEAR(knot.RadialFunction(c.t), c.want, 1e-5f) << c.swell << " at " << c.t;
  }
}

// Each ring's centre is the average of position minus 0.2 × normal over its sides, where 0.2 is
// the tube radius at these settings. With dt = 1/23, ring 23 closes onto ring 0, and ring 24 sits
// at dt.
TEST(KnotPrimitive, RingsFollowTheClosedCurveWithUnitNormalsAcrossTheirDirection) {
  for (int shape : {0, 1, 2}) {
    SCOPED_TRACE(shape);
    CDX8w52PrimObj_Knot knot;
    knot.SetShape(shape);
    knot.SetDivision(24, 6);
    const toolkit2::Mesh m = GenerateChecked(knot);
    toolkit2::ExpectUnitNormals(m);
    const int a = 24, b = 6;
    const float dt = 1.0f / (a - 1);
    auto centre = [&](int ring) {
      D3DXVECTOR3 c(0, 0, 0);
      for (int j = 0; j < b; ++j) c += m.Pos(ring * (b + 1) + j) - m.Normal(ring * (b + 1) + j) * 0.2f;
      return c * (1.0f / b);
    };
    EXPECT_TRUE(Near3(centre(a - 1), centre(0), 1e-3f));
    EXPECT_TRUE(Near3(centre(a), knot.LineFunction(dt), 1e-3f));
    for (int i = 0; i <= a; ++i) {
      const float t = i * dt;
      // Ring 0 takes its backward difference from 1 − dt, the point before the curve closes. Each
      // normal must be perpendicular to the averaged tangent.
      const D3DXVECTOR3 d = knot.LineFunction(i == 0 ? 0.0f : t) - knot.LineFunction(i == 0 ? 1.0f - dt : t - dt);
      const D3DXVECTOR3 d1 = knot.LineFunction(t + dt) - knot.LineFunction(t);
      D3DXVECTOR3 x = (d + d1) * 0.5f;
      D3DXVec3Normalize(&x, &x);
      const D3DXVECTOR3 n = m.Normal(i * (b + 1));
      EXPECT_NEAR(D3DXVec3Dot(&n, &x), 0.0f, 2e-3f) << "ring " << i;
      // The seam repeats the first side's position with v = 1; u repeats every four rings.
      EXPECT_TRUE(Near3(m.Pos(i * (b + 1) + b), m.Pos(i * (b + 1)), 1e-4f));
      EXPECT_FLOAT_EQ(m.UV(i * (b + 1)).x, (i % 4) / 3.0f);
      EXPECT_FLOAT_EQ(m.UV(i * (b + 1) + b).y, 1.0f);
    }
  }
}

TEST(KnotPrimitive, DivisionsThatMakeNoTubeWriteNothing) {
  struct {
    int a, b;
  } const cases[] = {{1, 8}, {0, 0}, {100, 0}, {-5, 3}, {2, -1}, {300, 300}, {65535, 1}};
  for (const auto& c : cases) {
    CDX8w52PrimObj_Knot knot;
    knot.SetDivision(c.a, c.b);
    EXPECT_EQ(knot.GetNumVertices(), 0u) << c.a << " x " << c.b;
    EXPECT_EQ(knot.GetNumIndices(), 0u);
    EXPECT_TRUE(toolkit2::Untouched(GenerateChecked(knot)));
  }
  // Set directly by a layer, the members are checked the same way.
  CDX8w52PrimObj_Knot knot;
  // Setting m_nA directly, without SetDivision, must be checked the same way.
  knot.m_nA = 1;
  EXPECT_EQ(knot.GetNumVertices(), 0u);
  EXPECT_TRUE(toolkit2::Untouched(GenerateChecked(knot)));
  // The smallest tube: two rings indexed, one more written.
  knot.SetDivision(2, 1);
  const toolkit2::Mesh m = GenerateChecked(knot);
  EXPECT_EQ(m.vertices, 6u);
  EXPECT_EQ(m.indices, 6u);
  toolkit2::ExpectFinite(m);
  // Without an index array nothing is written at all.
  std::vector<BYTE> bytes(6 * 32, toolkit2::kFill);
  // Passing a null index pointer leaves even the vertex bytes untouched.
  knot.Generate(bytes.data(), nullptr, 32, 0);
  EXPECT_EQ(bytes, std::vector<BYTE>(6 * 32, toolkit2::kFill));
}

TEST(KnotPrimitive, ACurveScaledToNothingStaysFinite) {
  // Scale 0 collapses the curve to a point, so every tangent is zero, yet all normals must stay
  // finite.
  CDX8w52PrimObj_Knot knot;
  knot.SetDivision(10, 4);
  knot.SetScale(0.0f);
  const toolkit2::Mesh m = GenerateChecked(knot);
  toolkit2::ExpectFinite(m);
  for (DWORD v = 0; v < m.vertices; ++v) {
    const D3DXVECTOR3 n = m.Normal(v);
    ASSERT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << v;
  }
}

TEST(GearPrimitive, ThreeTeethPartTableAndNamedVertices) {
  CDX8w52PrimObj_Gear gear;
  // For 3 teeth the counts are 90 vertices and 102 indices. The 20-tooth case fits 26 vertices and
  // 30 indices per tooth plus 12 of each, which gives 532 and 612.
  gear.SetGear(0.1f, 1.0f, 0.2f, 3, 0.3f);
  EXPECT_EQ(gear.GetNumVertices(), 90u);
  EXPECT_EQ(gear.GetNumIndices(), 102u);
  const toolkit2::Mesh m = GenerateChecked(gear);
  const int sv[6] = {0, 16, 28, 44, 56, 82}, nv[6] = {16, 12, 16, 12, 26, 8};
  const int si[6] = {0, 16, 34, 50, 68, 94}, ni[6] = {14, 18, 14, 18, 26, 8};
  for (int p = 0; p < 6; ++p) {
    EXPECT_EQ(gear.m_nStartVertex[p], sv[p]) << p;
    EXPECT_EQ(gear.m_nNumVertex[p], nv[p]) << p;
    EXPECT_EQ(gear.m_nStartIndex[p], si[p]) << p;
    EXPECT_EQ(gear.m_nNumIndex[p], ni[p]) << p;
  }
  const float c30 = std::cos(3.14159265f / 6), s30 = 0.5f;
  // Vertex 17 lies at radius 1.15 and 30 degrees, on the z = 0.1 face.
  EXPECT_TRUE(Near3(m.Pos(17), D3DXVECTOR3(1.15f * c30, 1.15f * s30, 0.1f)));
  EXPECT_TRUE(Near3(m.Normal(63), D3DXVECTOR3(-0.1459f, 0.575f, 0), 1e-3f));
  const D3DXVECTOR3 n63 = m.Normal(63);
  // Normal 63 is left unnormalised, with length 0.593.
  EXPECT_NEAR(D3DXVec3Length(&n63), 0.593f, 1e-3f);
  // Every part's indices stay inside its own vertex range; strips are numbered in order.
  for (int p = 0; p < 6; ++p) {
    // Parts 0 and 2 store two more indices than their counts say, and the check covers those too.
    const int stored = (p == 0 || p == 2) ? ni[p] + 2 : ni[p];
    for (int i = 0; i < stored; ++i) {
      const int v = m.index[si[p] + i];
      EXPECT_GE(v, sv[p]) << "part " << p;
      EXPECT_LT(v, sv[p] + nv[p]) << "part " << p;
    }
  }
  for (DWORD v = 0; v < m.vertices; ++v) {
    // Texture coordinates copy x and y, which is a planar mapping.
    EXPECT_FLOAT_EQ(m.UV(v).x, m.Pos(v).x);
    EXPECT_FLOAT_EQ(m.UV(v).y, m.Pos(v).y);
  }
}

TEST(GearPrimitive, LayerSettingAndEveryKind) {
  CDX8w52PrimObj_Gear gear;
  gear.SetGear(0.1f, 1.0f, 0.3f, 20, 0.3f);
  EXPECT_EQ(gear.GetNumVertices(), 532u);
  EXPECT_EQ(gear.GetNumIndices(), 612u);
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.kind);
    const toolkit2::Mesh m = GenerateChecked(gear, k.stride, k.kind);
    // For every kind, the six-part table ends exactly at the totals.
    EXPECT_EQ(gear.m_nStartIndex[5] + gear.m_nNumIndex[5], 612);
    EXPECT_EQ(gear.m_nStartVertex[5] + gear.m_nNumVertex[5], 532);
  }
}

TEST(GearPrimitive, GearsWithoutTeethOrBeyondSixteenBitsWriteNothing) {
  // 2521 teeth would need 26 × 2521 + 12 = 65558 vertices, which is past the 16-bit range. Zero,
  // negative and huge counts give nothing as well.
  for (int n : {0, -1, -100000, 2521, 1 << 30}) {
    CDX8w52PrimObj_Gear gear;
    gear.SetGear(0.1f, 1.0f, 0.2f, n, 0.3f);
    EXPECT_EQ(gear.GetNumVertices(), 0u) << n;
    EXPECT_EQ(gear.GetNumIndices(), 0u) << n;
    EXPECT_TRUE(toolkit2::Untouched(GenerateChecked(gear)));
    for (int p = 0; p < 6; ++p) EXPECT_EQ(gear.m_nNumIndex[p], 0);
  }
  CDX8w52PrimObj_Gear gear;
  gear.SetGear(0.1f, 1.0f, 0.2f, 2520, 0.3f);
  // 2520 teeth is the most accepted: 26 × 2520 + 12 = 65532.
  EXPECT_EQ(gear.GetNumVertices(), 65532u);
  GenerateChecked(gear);
}

}  // namespace
