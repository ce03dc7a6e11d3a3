/*
 * Builds a torus as an nu × nv grid. Row j sweeps theta around the main axis, and column i sweeps
 * phi around the tube. The last row and the last column repeat the first position, so texture
 * coordinates reach 1. Drawable gates both the counts and Generate. The static Render draws the
 * grid makeTorus lays out, as one strip per pair of neighbouring rows.
 */
#include "DX8w52PrimObj_Torus.h"

#include <cmath>
#include <cstring>

#include "DX8PrimLimits.h"

CDX8w52PrimObj_Torus::CDX8w52PrimObj_Torus() = default;
CDX8w52PrimObj_Torus::~CDX8w52PrimObj_Torus() = default;

void CDX8w52PrimObj_Torus::SetParam(float R, float r, DWORD nu, DWORD nv) {
  m_fR = R;
  m_fr = r;
  m_nu = nu;
  m_nv = nv;
}

bool CDX8w52PrimObj_Torus::Drawable() const {
  // Both counts need at least 2 because each angle divides by count - 1. The product is taken in
  // 64 bits, so large DWORDs cannot wrap before the check.
  return m_nu >= 2 && m_nv >= 2 && dx8prim::FitsWordIndices(static_cast<std::int64_t>(m_nu) * m_nv);
}

DWORD CDX8w52PrimObj_Torus::GetNumVertices() { return Drawable() ? m_nu * m_nv : 0; }
// With nu = nv = 32: 1024 vertices and 2 × 32 × 31 = 1984 indices.
DWORD CDX8w52PrimObj_Torus::GetNumIndices() { return Drawable() ? 2 * m_nu * (m_nv - 1) : 0; }

void CDX8w52PrimObj_Torus::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  makeTorus(pVertex, pIndex, stride, kind);
}

void CDX8w52PrimObj_Torus::makeTorus(void* pVertex, WORD* pIndex, int stride, int kind) {
  if (!Drawable()) return;
  const float twoPi = 6.2831855f;
  const DWORD nu = m_nu, nv = m_nv;
  BYTE* out = static_cast<BYTE*>(pVertex);
  for (DWORD j = 0; j < nv; ++j) {
    // Dividing by nv - 1 puts the last row at a full turn; nv = 32 steps by kTwoPi / 31.
    const float theta = twoPi * static_cast<float>(j) / static_cast<float>(nv - 1);
    const float ct = std::cos(theta), st = std::sin(theta);
    for (DWORD i = 0; i < nu; ++i) {
      const float phi = twoPi * static_cast<float>(i) / static_cast<float>(nu - 1);
      const float cp = std::cos(phi), sp = std::sin(phi);
      // w is the vertex's distance from the main axis, from R - r on the inner rim to R + r on the
      // outer.
      const float w = m_fR + m_fr * cp;
      const D3DXVECTOR3 pos(w * ct, -w * st, m_fr * sp);
      const D3DXVECTOR3 normal(cp * ct, -cp * st, sp);
      const D3DXVECTOR2 uv(static_cast<float>(i) / static_cast<float>(nu - 1),
                           static_cast<float>(j) / static_cast<float>(nv - 1));
      // The vertex start is kept because SetVertex returns out already advanced, and the tangents
      // are written back at this start.
      BYTE* at = out;
      out = static_cast<BYTE*>(SetVertex(kind, stride, out, pos, normal, uv));
      // Tangents are written only when the stride can hold a whole bump vertex, so a short stride
      // never gets written past.
      if (kind == PRIMVERTEX_BUMP && stride >= static_cast<int>(sizeof(CDX8w52PrimObjectBumpVertex))) {
        // The derivative of (cos θ, -sin θ, 0) with respect to θ.
        const D3DXVECTOR3 s(-st, -ct, 0);  // along growing theta
        D3DXVECTOR3 t;
        D3DXVec3Cross(&t, &normal, &s);
        std::memcpy(at + offsetof(CDX8w52PrimObjectBumpVertex, s), &s, sizeof s);
        std::memcpy(at + offsetof(CDX8w52PrimObjectBumpVertex, t), &t, sizeof t);
      }
    }
  }
  if (!pIndex) return;
  // Each strip takes the next row, then this row, per column; for nu = 3 and j = 0 this gives 3,
  // 0, 4, 1, 5, 2.
  for (DWORD j = 0; j + 1 < nv; ++j) {
    for (DWORD i = 0; i < nu; ++i) {
      *pIndex++ = static_cast<WORD>((j + 1) * nu + i);
      *pIndex++ = static_cast<WORD>(j * nu + i);
    }
  }
}

HRESULT CDX8w52PrimObj_Torus::Render(IDirect3DDevice8* pDevice, DWORD rows, DWORD columns) {
  // Fewer than two rows or columns make no strip (and rows - 2 must not wrap around).
  if (rows < 2 || columns < 2) return S_OK;
  // Strip k starts at index 2 × columns × k and holds 2 × columns - 2 triangles; with 32 columns
  // that is 62 triangles from index 64k.
  for (DWORD k = 0; k + 2 <= rows; ++k)
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, rows * columns, 2 * columns * k, 2 * columns - 2);
  return S_OK;
}
