#include "RibbonLine.h"

CRibbonLine::CRibbonLine(int points, float width) : m_fWidth(width) { SetPolyLineNum(points); }

CRibbonLine::~CRibbonLine() = default;

void* CRibbonLine::GenerateShift(int i, void* out, int stride, int kind) {
  const D3DXVECTOR3& p = m_pPoints[i];
  // the arc lies in the y-z plane about the origin: its normal points away from the centre
  const D3DXVECTOR3 normal(0.0f, p.y, p.z);
  const float v = static_cast<float>(i) / static_cast<float>(m_nNum - 1);
  const float half = m_fWidth / 2.0f;
  out = SetVertex(kind, stride, out, D3DXVECTOR3(p.x - half, p.y, p.z), normal, D3DXVECTOR2(0.0f, v));
  return SetVertex(kind, stride, out, D3DXVECTOR3(p.x + half, p.y, p.z), normal, D3DXVECTOR2(1.0f, v));
}
