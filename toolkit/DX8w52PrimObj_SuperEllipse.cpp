/*
 * Generates a super-ellipsoid shaped by exponents m_fE1 and m_fE2 as n / 2 bands, each band one
 * triangle strip of n + 1 vertex pairs. SetParam clamps the division count and caches the vertex
 * count that GetNumVertices reports. Generate refuses to run when the two disagree. OnLockStart
 * and OnLockEnd bracket each band and do nothing here.
 */
#include "DX8w52PrimObj_SuperEllipse.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// Beyond this a strip count would only burn time on invisible detail.
constexpr int kMaxDivision = 1024;

// Raises the magnitude and restores the sign, avoiding std::pow of a negative base with a
// fractional exponent; (-0.5, 2) gives -0.25.
float SignedPow(float w, float e) { return (w >= 0.0f ? 1.0f : -1.0f) * std::pow(std::fabs(w), e); }
}  // namespace

CDX8w52PrimObj_SuperEllipse::CDX8w52PrimObj_SuperEllipse() = default;
CDX8w52PrimObj_SuperEllipse::~CDX8w52PrimObj_SuperEllipse() = default;

void CDX8w52PrimObj_SuperEllipse::SetParam(float e1, float e2, int n) {
  m_fE1 = e1;
  m_fE2 = e2;
  // A request of 2 becomes 4, and one of 5000 becomes 1024.
  m_nDivision = std::clamp(n, 4, kMaxDivision);
  // For n = 8: 4 bands × 9 columns × 2 = 72 vertices; odd n rounds the band count down, so n = 5
  // gives 2 × 6 × 2 = 24.
  m_nVertexCount = 2 * (m_nDivision / 2) * (m_nDivision + 1);
}

DWORD CDX8w52PrimObj_SuperEllipse::GetNumVertices() { return static_cast<DWORD>(m_nVertexCount); }
DWORD CDX8w52PrimObj_SuperEllipse::GetNumIndices() { return 0; }
void CDX8w52PrimObj_SuperEllipse::OnLockStart(void*&) {}
void CDX8w52PrimObj_SuperEllipse::OnLockEnd() {}

D3DXVECTOR3 CDX8w52PrimObj_SuperEllipse::Point(float theta, float phi) const {
  const float ct = SignedPow(std::cos(theta), m_fE1);
  return D3DXVECTOR3(ct * SignedPow(std::cos(phi), m_fE2), SignedPow(std::sin(theta), m_fE1),
                     ct * SignedPow(std::sin(phi), m_fE2));
}

void CDX8w52PrimObj_SuperEllipse::Generate(void* pVertex, WORD*, int stride, int kind) {
  // Set directly to something SetParam would not allow, the divisions are not drawn.
  const int n = m_nDivision;
  if (n < 4 || n > kMaxDivision || m_nVertexCount != 2 * (n / 2) * (n + 1)) return;
  // A small angular step used only for the finite differences that give the normal.
  const float d = 0.62831855f / static_cast<float>(n);
  const float fn = static_cast<float>(n);
  void* out = pVertex;
  for (int s = 0; s < n / 2; ++s) {
    // Band s spans theta from kTwoPi × s / n - kPi / 2 to the next step; for n = 8, band 0 runs
    // from -kPi / 2 to -kPi / 4.
    const float th[2] = {kTwoPi * static_cast<float>(s) / fn - kPi / 2,
                         kTwoPi * static_cast<float>(s + 1) / fn - kPi / 2};
    const float v[2] = {static_cast<float>(2 * s) / fn, static_cast<float>(2 * s + 2) / fn};
    // The hook may repoint out, so a subclass can write each band into a fresh buffer.
    OnLockStart(out);
    for (int i = 0; i <= n; ++i) {
      // The last column uses phi 0 instead of kTwoPi, so it computes exactly the same points as
      // the first column and the seam has no rounding gap.
      const float phi = (i == 0 || i == n) ? 0.0f : kTwoPi * static_cast<float>(i) / fn;
      for (int e = 0; e < 2; ++e) {
        const D3DXVECTOR3 P = Point(th[e], phi);
        const D3DXVECTOR3 toT = Point(th[e] + d, phi) - P;
        const D3DXVECTOR3 toP = Point(th[e], phi + d) - P;
        D3DXVECTOR3 normal;
        // The operand order decides which side the normal faces; swapping them flips every normal.
        D3DXVec3Cross(&normal, &toP, &toT);
        D3DXVec3Normalize(&normal, &normal);
        // u runs 0 to 1 across columns, and v spans each band; for n = 8, band 1 runs v from 0.25
        // to 0.5.
        out = SetVertex(kind, stride, out, P, normal, D3DXVECTOR2(static_cast<float>(i) / fn, v[e]));
      }
    }
    OnLockEnd();
  }
}
