// A UV sphere whose positions the owner displaces every frame (then recomputing the normals with
// CalcNormalVector); the positions, texture coordinates and indices are public.
#pragma once

#include <memory>

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_Blob : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_Blob();
  ~CDX8w52PrimObj_Blob() override;

  // The stored positions with normal (0, 0, 1), the stored uv, then the 3T indices (pIndex
  // must not be null).
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  // a slices around, b: 2b + 1 rings between the poles. A sphere of fewer than 1 slice, fewer
  // than 0 stacks, or more vertices than 16-bit indices reach is left empty (no vertices).
  void Allocate(int a, int b);
  // Used by the next Allocate.
  void SetBaseRadius(float radius) { m_fRadius = radius; }

  std::unique_ptr<D3DXVECTOR3[]> m_pPos;
  std::unique_ptr<D3DXVECTOR2[]> m_pUV;
  std::unique_ptr<WORD[]> m_pIndex;
  int m_nA = 32;
  int m_nB = 16;
  int m_nVertexCount = 0;
  int m_nTriangleCount = 0;
  float m_fRadius = 10.0f;

 private:
  void CreateSphere();
};
