/*
 * Expands a list of points into a ribbon. Each point becomes a pair of vertices offset along x, so
 * Generate writes 2 × m_nNum vertices and no indices. GenerateShift is the per-point hook that
 * subclasses override to widen a point another way.
 */
#include "DX8w52PrimObj_PolyLine.h"

#include <algorithm>

CDX8w52PrimObj_PolyLine::CDX8w52PrimObj_PolyLine() = default;
CDX8w52PrimObj_PolyLine::~CDX8w52PrimObj_PolyLine() = default;

void CDX8w52PrimObj_PolyLine::SetPolyLineNum(int n) {
  // The old array and count are dropped before allocating, so if allocation throws the object
  // holds no points rather than a count for a freed array.
  m_pPoints.reset();
  m_nNum = 0;
  // At least two points keeps m_nNum - 1 in WritePair from being zero; a request for 1 gives 2.
  n = std::max(n, 2);
  m_pPoints = std::make_unique<D3DXVECTOR3[]>(static_cast<std::size_t>(n));
  m_nNum = n;
}

DWORD CDX8w52PrimObj_PolyLine::GetNumVertices() { return static_cast<DWORD>(2 * m_nNum); }
DWORD CDX8w52PrimObj_PolyLine::GetNumIndices() { return 0; }

void CDX8w52PrimObj_PolyLine::Generate(void* pVertex, WORD*, int stride, int kind) {
  void* out = pVertex;
  for (int i = 0; i < m_nNum; ++i) out = GenerateShift(i, out, stride, kind);
}

void* CDX8w52PrimObj_PolyLine::GenerateShift(int i, void* out, int stride, int kind) {
  // A half-width of 0.25 gives a ribbon 0.5 wide.
  return WritePair(i, out, stride, kind, 0.25f);
}

void* CDX8w52PrimObj_PolyLine::WritePair(int i, void* out, int stride, int kind, float half) {
  const D3DXVECTOR3& p = m_pPoints[i];
  const D3DXVECTOR3 normal(0, 0, -1);
  // v runs 0 to 1 along the points; with 5 points, point 2 gets 2 / 4 = 0.5.
  const float v = static_cast<float>(i) / static_cast<float>(m_nNum - 1);
  out = SetVertex(kind, stride, out, D3DXVECTOR3(p.x - half, p.y, p.z), normal, D3DXVECTOR2(0, v));
  return SetVertex(kind, stride, out, D3DXVECTOR3(p.x + half, p.y, p.z), normal, D3DXVECTOR2(1, v));
}
