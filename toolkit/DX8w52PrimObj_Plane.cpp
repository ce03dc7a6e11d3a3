/*
 * Builds a four-vertex textured quad centred on the origin, either upright in the xy plane or
 * lying in the xz plane at height m_fLevel, plus its two triangles. Generate writes positions, the
 * normal and texture coordinates. SetUV rewrites only the texture coordinates. Both take the
 * corners from CornerUV, so their vertex order always matches.
 */
#include "DX8w52PrimObj_Plane.h"

namespace {

// Vertex order: lower left, upper left, lower right, upper right; v max at the bottom.
void CornerUV(const CDX8w52PrimObj_Plane& plane, D3DXVECTOR2 (&uv)[4]) {
  // Shared by Generate and SetUV so the u, v order follows the sx, sy corner order; with the
  // default ranges the corners get (0,1), (0,0), (1,1), (1,0).
  uv[0] = {plane.m_fUMin, plane.m_fVMax};
  uv[1] = {plane.m_fUMin, plane.m_fVMin};
  uv[2] = {plane.m_fUMax, plane.m_fVMax};
  uv[3] = {plane.m_fUMax, plane.m_fVMin};
}

}  // namespace

CDX8w52PrimObj_Plane::CDX8w52PrimObj_Plane() = default;
CDX8w52PrimObj_Plane::~CDX8w52PrimObj_Plane() = default;

DWORD CDX8w52PrimObj_Plane::GetNumVertices() { return 4; }
DWORD CDX8w52PrimObj_Plane::GetNumIndices() { return 6; }

void CDX8w52PrimObj_Plane::SetPlane(float width, float height, bool horizontal) {
  m_fWidth = width;
  m_fHeight = height;
  m_bHorizontal = horizontal;
}

void CDX8w52PrimObj_Plane::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  // Half sizes centre the quad; a width of 2 spans x from -1 to 1.
  const float w = m_fWidth / 2.0f;
  const float h = m_fHeight / 2.0f;
  const float sx[4] = {-w, -w, +w, +w};
  const float sy[4] = {-h, +h, -h, +h};
  D3DXVECTOR2 uv[4];
  CornerUV(*this, uv);
  const D3DXVECTOR3 normal = m_bHorizontal ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(0, 0, -1);
  void* out = pVertex;
  for (int i = 0; i < 4; ++i) {
    // A horizontal plane puts the second coordinate on z and lifts every corner to m_fLevel.
    const D3DXVECTOR3 pos = m_bHorizontal ? D3DXVECTOR3(sx[i], m_fLevel, sy[i]) : D3DXVECTOR3(sx[i], sy[i], 0);
    out = SetVertex(kind, stride, out, pos, normal, uv[i]);
  }
  if (pIndex) {
    // Lower left, upper left, upper right, then lower left, upper right, lower right: both
    // triangles wind the same way, and reordering the corners breaks this.
    const WORD indices[6] = {0, 1, 3, 0, 3, 2};
    for (int i = 0; i < 6; ++i) pIndex[i] = indices[i];
  }
}

void CDX8w52PrimObj_Plane::SetUV(void* pVertex, int stride, int kind) {
  D3DXVECTOR2 uv[4];
  CornerUV(*this, uv);
  void* out = pVertex;
  for (int i = 0; i < 4; ++i) out = SetUVVertex(kind, stride, out, uv[i]);
}
