// A textured quad, vertical (facing -z) or horizontal at a given height.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_Plane : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_Plane();
  ~CDX8w52PrimObj_Plane() override;

  // 4 vertices; 6 indices when pIndex is not null.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  void SetPlane(float width, float height, bool horizontal);
  // Rewrites only u, v of the 4 vertices already written (kinds 0 and 1).
  void SetUV(void* pVertex, int stride, int kind);

  float m_fWidth = 1.0f;
  float m_fHeight = 1.0f;
  // The part of the texture shown; owners set these directly.
  float m_fUMin = 0.0f;
  float m_fUMax = 1.0f;
  float m_fVMin = 0.0f;
  float m_fVMax = 1.0f;
  bool m_bHorizontal = false;
  float m_fLevel = 0.0f;  // y of a horizontal plane
};
