// A super-ellipsoid written strip by strip, each strip bracketed by hooks so that a subclass can
// stream the strips through a dynamic buffer and draw each as it is done.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_SuperEllipse : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_SuperEllipse();
  ~CDX8w52PrimObj_SuperEllipse() override;

  // n / 2 strips of 2 (n + 1) vertices (non-indexed triangle strips); no indices.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;
  // Before each strip; may replace the output pointer.
  virtual void OnLockStart(void*& out);
  // After each strip.
  virtual void OnLockEnd();

  // n is taken as at least 4 and at most 1024 divisions.
  void SetParam(float e1, float e2, int n);

  int m_nVertexCount = 0;
  int m_nDivision = 0;
  float m_fE1 = 1.0f;
  float m_fE2 = 1.0f;

 private:
  D3DXVECTOR3 Point(float theta, float phi) const;
};
