// A tube swept along a closed space curve (the knot line), its cross-section frame carried from
// ring to ring so that it turns smoothly with the curve.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_Knot : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_Knot();
  ~CDX8w52PrimObj_Knot() override;

  // Indices first (pIndex must not be null), then (a + 1)(b + 1) vertices. Nothing is written
  // while a is below 2, b below 1, or the tube needs more vertices than 16-bit indices reach.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;
  // The curve point at t; the curve is closed with period 1.
  virtual D3DXVECTOR3 LineFunction(float t);

  // a divisions along the curve (at least 2), b around the tube (at least 1).
  void SetDivision(int a, int b);
  void SetShape(int shape) { m_nShape = shape; }
  void SetMeridian(float meridian) { m_fMeridian = meridian; }
  void SetLongitude(float longitude) { m_fLongitude = longitude; }
  void SetScale(float scale) { m_fScale = scale; }
  void SetRadius(float radius) { m_fRadius = radius; }

  // The layers set several of these directly; the counts always follow a and b as they stand.
  int m_nA = 100;
  int m_nB = 8;
  int m_nVertexCount = 0;
  int m_nIndexCount = 0;
  int m_nShape = 0;
  float m_fMeridian = 6.0f;
  float m_fLongitude = 11.0f;
  float m_fScale = 1.0f;
  float m_fRadius = 0.2f;
  float m_fSwell = 0.0f;

 protected:
  float RadialFunction(float t);

 private:
  bool Drawable() const;
};
