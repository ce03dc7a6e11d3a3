// A ring torus as a grid of triangle strips.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_Torus : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_Torus();
  ~CDX8w52PrimObj_Torus() override;

  // nu x nv vertices; with pIndex, nv - 1 strips of 2 nu indices. A torus with fewer than 2
  // vertices around either circle (or more than 16-bit indices reach) has no geometry.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  void SetParam(float R, float r, DWORD nu, DWORD nv);
  // One strip draw per pair of neighbouring rows of a rows x columns torus. Always S_OK.
  static HRESULT Render(IDirect3DDevice8* pDevice, DWORD rows, DWORD columns);

  float m_fR = 1.0f;
  float m_fr = 0.5f;
  DWORD m_nu = 32;
  DWORD m_nv = 32;

 private:
  bool Drawable() const;
  void makeTorus(void* pVertex, WORD* pIndex, int stride, int kind);
};
