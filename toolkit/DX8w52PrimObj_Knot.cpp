/*
 * Sweeps a tube of b sides along one of three closed curves, chosen by the shape number. Generate
 * writes the grid indices, then steps t by 1/(a - 1) through a + 1 rings. At each ring it slides a
 * normal N along the curve and rotates it around the local direction to place the ring's b + 1
 * vertices. SetDivision caches the counts, while GetNumVertices and GetNumIndices recompute them
 * from a and b through Drawable.
 */
#include "DX8w52PrimObj_Knot.h"

#include <cmath>

#include "DX8PrimLimits.h"

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
}  // namespace

CDX8w52PrimObj_Knot::CDX8w52PrimObj_Knot() { SetDivision(100, 8); }
CDX8w52PrimObj_Knot::~CDX8w52PrimObj_Knot() = default;

void CDX8w52PrimObj_Knot::SetDivision(int a, int b) {
  m_nA = a;
  m_nB = b;
  // Taken from the checked getters, so a refused division stores 0 for both counts.
  m_nVertexCount = static_cast<int>(GetNumVertices());
  m_nIndexCount = static_cast<int>(GetNumIndices());
}

bool CDX8w52PrimObj_Knot::Drawable() const {
  if (m_nA < 2 || m_nB < 1) return false;
  return dx8prim::FitsWordIndices((static_cast<std::int64_t>(m_nA) + 1) * (static_cast<std::int64_t>(m_nB) + 1));
}

DWORD CDX8w52PrimObj_Knot::GetNumVertices() {
  return Drawable() ? static_cast<DWORD>((m_nA + 1) * (m_nB + 1)) : 0;
}

// Quads join ring i to ring i + 1 only for i up to a - 2: a = 100, b = 8 gives 6 * 8 * 99 = 4752
// indices over 101 * 9 = 909 vertices.
DWORD CDX8w52PrimObj_Knot::GetNumIndices() { return Drawable() ? static_cast<DWORD>(6 * m_nB * (m_nA - 1)) : 0; }

D3DXVECTOR3 CDX8w52PrimObj_Knot::LineFunction(float t) {
  const float th = kTwoPi * t;
  const float s = m_fScale;
  switch (m_nShape) {
    case 1:
      return D3DXVECTOR3(0.5f * s * (std::cos(th + kPi) * 4.0f / 3.0f + 2.0f * std::cos(3 * th)),
                         0.5f * s * (2.0f * std::sin(3 * th) + std::sin(th) * 4.0f / 3.0f),
                         0.5f * s * (0.5f * std::sin(2 * th) + std::sin(4 * th)));
    case 2: {
      const float m = m_fMeridian * th, l = m_fLongitude * th;
      const float w = 1.0f + 0.5f * std::cos(l);
      return D3DXVECTOR3(s * std::cos(m) * w, s * std::sin(m) * w, 0.5f * s * std::sin(l));
    }
    default:
      // Curve 0, also for shape numbers no curve is defined for, so a stored scene still shows a knot.
      return D3DXVECTOR3(
          0.1f * s * ((std::cos(3 * th) + std::cos(th)) * 10.0f + std::cos(2 * th) + std::cos(4 * th)),
          0.1f * s * (6.0f * std::sin(th) + 10.0f * std::sin(3 * th)),
          0.1f * s * ((std::sin(3 * th) * std::sin(5 * th) + std::sin(4 * th)) * 4.0f - 2.0f * std::sin(6 * th)));
  }
}

float CDX8w52PrimObj_Knot::RadialFunction(float t) {
  // Above a swell of 0.01, the radius rises and falls once per period of the curve around
  // m_fRadius.
  if (m_fSwell > 0.01f) return (m_fSwell * std::sin(kTwoPi * t) + m_fRadius) * m_fScale;
  return m_fRadius * m_fScale;
}

void CDX8w52PrimObj_Knot::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  if (!Drawable() || !pIndex) return;
  const int a = m_nA, b = m_nB;
  for (int i = 0; i <= a - 2; ++i) {
    for (int j = 0; j < b; ++j) {
      // Rings hold b + 1 vertices each; the extra one repeats the first angle with v = 1 for the
      // texture seam.
      const WORD p = static_cast<WORD>(i * (b + 1) + j);
      const WORD q = static_cast<WORD>((i + 1) * (b + 1) + j);
      const WORD tri[6] = {p, q, WORD(p + 1), q, WORD(q + 1), WORD(p + 1)};
      for (WORD k : tri) *pIndex++ = k;
    }
  }

  const float dt = 1.0f / static_cast<float>(a - 1);
  D3DXVECTOR3 P = LineFunction(0.0f);
  // Since the curve is closed, the step from t = 1 - dt to t = 0 gives the direction arriving at
  // the start.
  D3DXVECTOR3 D = P - LineFunction(1.0f - dt);
  D3DXVECTOR3 N(0.0f, 0.0f, 1.0f);
  // Any N perpendicular to D can start the frame: (1, 1, z) with z = -(D.x + D.y) / D.z makes the
  // dot product 0. When D.z is 0, (0, 0, 1) is already perpendicular.
  if (D.z != 0.0f) {
    const D3DXVECTOR3 n(1.0f, 1.0f, -(D.x + D.y) / D.z);
    D3DXVec3Normalize(&N, &n);
  }
  const float alpha = kTwoPi / static_cast<float>(b);
  const float ca = std::cos(alpha), sa = std::sin(alpha);
  float t = 0.0f;
  void* out = pVertex;
  for (int i = 0; i <= a; ++i) {
    const D3DXVECTOR3 P1 = LineFunction(t + dt);
    const D3DXVECTOR3 D1 = P1 - P;
    // X averages the incoming and outgoing steps as the direction at P.
    const D3DXVECTOR3 X = (D + D1) * 0.5f;
    // A curve that stands still (scale 0) has no direction to slide the frame along.
    const float dx = D3DXVec3Dot(&D, &X);
    if (dx != 0.0f) {
      // Removes just enough of D that N becomes perpendicular to X: N·X - (N·X / D·X) D·X = 0.
      const D3DXVECTOR3 slid = N - D * (D3DXVec3Dot(&N, &X) / dx);
      if (D3DXVec3LengthSq(&slid) > 0.0f) D3DXVec3Normalize(&N, &slid);
    }
    const float r = RadialFunction(t);
    D3DXVECTOR3 k(0.0f, 0.0f, 0.0f);
    // k is the outgoing unit direction that the ring's vertices are rotated around.
    D3DXVec3Normalize(&k, &D1);
    for (int j = 0; j <= b; ++j) {
      // u repeats 0, 1/3, 2/3, 1 over every four rings.
      const D3DXVECTOR2 uv(static_cast<float>(i % 4) / 3.0f, static_cast<float>(j) / static_cast<float>(b));
      out = SetVertex(kind, stride, out, P + N * r, N, uv);
      D3DXVECTOR3 kxn;
      D3DXVec3Cross(&kxn, &k, &N);
      // Rotates N by -alpha around k, so vertex b lands on vertex 0's direction after b steps.
      N = N * ca - kxn * sa + k * (D3DXVec3Dot(&k, &N) * (1.0f - ca));
    }
    P = P1;
    D = D1;
    t += dt;
  }
}
