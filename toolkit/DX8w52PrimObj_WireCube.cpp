/*
 * Writes the eight corners of a box with half extents m_fX, m_fY and m_fZ, each with normal (0, 0,
 * 1) and uv 0, and a fixed list of 32 line indices over them. Corners 0 to 3 form the z = -1 face
 * and corners 4 to 7 the z = +1 face.
 */
#include "DX8w52PrimObj_WireCube.h"

CDX8w52PrimObj_WireCube::CDX8w52PrimObj_WireCube() = default;
CDX8w52PrimObj_WireCube::~CDX8w52PrimObj_WireCube() = default;

DWORD CDX8w52PrimObj_WireCube::GetNumVertices() { return 8; }
DWORD CDX8w52PrimObj_WireCube::GetNumIndices() { return 32; }

void CDX8w52PrimObj_WireCube::SetXYZ(float x, float y, float z) {
  m_fX = x;
  m_fY = y;
  m_fZ = z;
}

void CDX8w52PrimObj_WireCube::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  static const float corners[8][3] = {{-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}, {-1, -1, -1},
                                      {-1, +1, +1}, {+1, +1, +1}, {+1, -1, +1}, {-1, -1, +1}};
  const D3DXVECTOR3 normal(0, 0, 1);
  const D3DXVECTOR2 uv(0, 0);
  void* out = pVertex;
  for (const auto& c : corners)
    out = SetVertex(kind, stride, out, D3DXVECTOR3(c[0] * m_fX, c[1] * m_fY, c[2] * m_fZ), normal, uv);
  if (pIndex) {
    // Some edges are listed twice; the line list is kept as the layers expect it.
    static const WORD lines[32] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4,
                                   0, 4, 4, 7, 7, 3, 3, 0, 1, 5, 5, 6, 6, 2, 2, 1};
    // Indices 16 to 31 loop the x = -1 and x = +1 faces, so four edges appear twice.
    for (int i = 0; i < 32; ++i) pIndex[i] = lines[i];
  }
}
