// A box outline drawn as a line list.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_WireCube : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_WireCube();
  ~CDX8w52PrimObj_WireCube() override;

  // 8 corners; 32 indices (16 lines) when pIndex is not null.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  // Half extents.
  void SetXYZ(float x, float y, float z);

  float m_fX = 1.0f;
  float m_fY = 1.0f;
  float m_fZ = 1.0f;
};
