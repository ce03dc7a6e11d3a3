/*
 * Writes an axis-aligned box as six separate quads, so each face has its own normal and texture
 * corners. Each corner is a unit sign scaled by the half extents. Vertices go out in face order,
 * four per face, and the indices make two triangles from each group of four.
 */
#include "DX8w52PrimObj_Cube.h"

CDX8w52PrimObj_Cube::CDX8w52PrimObj_Cube() = default;
CDX8w52PrimObj_Cube::~CDX8w52PrimObj_Cube() = default;

DWORD CDX8w52PrimObj_Cube::GetNumVertices() { return 24; }
DWORD CDX8w52PrimObj_Cube::GetNumIndices() { return 36; }

void CDX8w52PrimObj_Cube::SetXYZ(float x, float y, float z) {
  m_fX = x;
  m_fY = y;
  m_fZ = z;
}

void CDX8w52PrimObj_Cube::SetUVSize(float u, float v) {
  m_fUSize = u;
  m_fVSize = v;
}

void CDX8w52PrimObj_Cube::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  // Per face: the normal, then the corner signs of its four vertices.
  struct Face {
    D3DXVECTOR3 normal;
    float corner[4][3];
  };
  static const Face faces[6] = {
      {{0, 0, -1}, {{-1, -1, -1}, {-1, +1, -1}, {+1, -1, -1}, {+1, +1, -1}}},
      {{1, 0, 0}, {{+1, -1, -1}, {+1, +1, -1}, {+1, -1, +1}, {+1, +1, +1}}},
      {{0, 0, 1}, {{+1, -1, +1}, {+1, +1, +1}, {-1, -1, +1}, {-1, +1, +1}}},
      {{-1, 0, 0}, {{-1, -1, +1}, {-1, +1, +1}, {-1, -1, -1}, {-1, +1, -1}}},
      {{0, 1, 0}, {{-1, +1, -1}, {-1, +1, +1}, {+1, +1, -1}, {+1, +1, +1}}},
      {{0, -1, 0}, {{-1, -1, +1}, {-1, -1, -1}, {+1, -1, +1}, {+1, -1, -1}}},
  };
  // The uv entries follow each face's corner order, so every face maps the whole 0..USize by
  // 0..VSize rectangle.
  const D3DXVECTOR2 uv[4] = {{0, m_fVSize}, {0, 0}, {m_fUSize, m_fVSize}, {m_fUSize, 0}};
  void* out = pVertex;
  for (const Face& face : faces) {
    for (int i = 0; i < 4; ++i) {
      const D3DXVECTOR3 pos(face.corner[i][0] * m_fX, face.corner[i][1] * m_fY, face.corner[i][2] * m_fZ);
      out = SetVertex(kind, stride, out, pos, face.normal, uv[i]);
    }
  }
  if (pIndex) {
    for (WORD f = 0; f < 6; ++f) {
      const WORD b = static_cast<WORD>(4 * f);
      // Corners 0, 1, 2 and 1, 3, 2 of face f, whose vertices start at 4f; face 5 uses 20 to 23.
      const WORD quad[6] = {b, WORD(b + 1), WORD(b + 2), WORD(b + 1), WORD(b + 3), WORD(b + 2)};
      for (int i = 0; i < 6; ++i) *pIndex++ = quad[i];
    }
  }
}
