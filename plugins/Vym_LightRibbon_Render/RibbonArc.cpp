/*
 * Computes a ribbon's arc as 32 points on a circle of m_fRadius about the origin in the y-z plane,
 * starting at the given angle and m_fStep apart.
 */
#include "RibbonArc.h"

#include <cmath>

CRibbonArc::CRibbonArc() { D3DXMatrixIdentity(&m_matWorld); }

CRibbonArc::~CRibbonArc() = default;

void CRibbonArc::MakePoints(int, IDirect3DDevice8*, float start, D3DXVECTOR3* points) const {
  for (int k = 0; k < kPointNum; ++k) {
    const float theta = start + static_cast<float>(k) * m_fStep;
    // theta = 0 gives (0, 0, -r).
    points[k] = D3DXVECTOR3(0.0f, m_fRadius * std::sin(theta), -m_fRadius * std::cos(theta));
  }
}
