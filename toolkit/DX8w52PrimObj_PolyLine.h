// A flat ribbon along points its owner fills: two vertices per point, one on each side, drawn
// as a non-indexed triangle strip. Subclasses choose how a point is widened.
#pragma once

#include <memory>

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_PolyLine : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_PolyLine();
  ~CDX8w52PrimObj_PolyLine() override;

  // Two vertices per point, in order; no indices.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;
  // Writes the two vertices of point i and returns the output advanced past them.
  virtual void* GenerateShift(int i, void* out, int stride, int kind);
  // At least 2 points; the contents are left for the owner to fill.
  virtual void SetPolyLineNum(int n);

  int GetPolyLineNum() const { return m_nNum; }

  int m_nNum = 0;
  std::unique_ptr<D3DXVECTOR3[]> m_pPoints;

 protected:
  // The pair of point i at x - half and x + half, normal (0, 0, -1), v along the line.
  void* WritePair(int i, void* out, int stride, int kind, float half);
};
