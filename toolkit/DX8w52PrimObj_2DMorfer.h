// A flat nx x ny grid in the z = 0 plane facing +z, for two-dimensional warps drawn by a vertex
// shader; also computes tunnel texture coordinates for such a grid.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_2DMorfer : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_2DMorfer();
  ~CDX8w52PrimObj_2DMorfer() override;

  // nx x ny vertices and 6 (nx - 1)(ny - 1) indices (pIndex must not be null).
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  // nx and ny of at least 2; a grid that cannot be drawn (smaller, or more vertices than 16-bit
  // indices reach) has both counts 0 and writes nothing.
  void SetParam(float sizeX, float sizeY, int nx, int ny);
  void SetUV(float uScale, float vScale);

  // Rewrites only u, v (kinds 0 and 1) of an nx x ny grid already written.
  static void Tunnel(void* pVertex, float a, float b, float c, float angle, float d, int stride, int kind, int nx,
                     int ny);

  float m_fSizeX = 2.0f;
  float m_fSizeY = 2.0f;
  float m_fUScale = 1.0f;
  float m_fVScale = 1.0f;
  int m_nX = 64;
  int m_nY = 48;
  int m_nVertexCount = 0;
  int m_nIndexCount = 0;
};
