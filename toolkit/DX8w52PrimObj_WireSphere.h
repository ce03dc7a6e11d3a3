// A unit sphere made by repeated subdivision of an octahedron, as a plain triangle list.
#pragma once

#include <vector>

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_WireSphere : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_WireSphere();
  ~CDX8w52PrimObj_WireSphere() override;

  // One vertex per corner (position p, normal p, uv 0), three a triangle; no indices.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;

  // level is taken between 0 and 7 (at 7 a triangle is already far below a pixel).
  void SetParam(int level);

  int m_nLevel = 0;
  std::vector<D3DXVECTOR3> m_Pos;
  DWORD m_nVertexCount = 0;

 private:
  // Fills the positions; returns the triangle count.
  int CreateNSphere();
};
