// A textured box with one quad per face.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_Cube : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_Cube();
  ~CDX8w52PrimObj_Cube() override;

  // 24 vertices; 36 indices when pIndex is not null.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  // Half extents.
  void SetXYZ(float x, float y, float z);
  // The largest texture coordinates of every face.
  void SetUVSize(float u, float v);

  float m_fUSize = 1.0f;
  float m_fVSize = 1.0f;
  float m_fX = 1.0f;
  float m_fY = 1.0f;
  float m_fZ = 1.0f;
};
