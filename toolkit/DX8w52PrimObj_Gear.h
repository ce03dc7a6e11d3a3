// A flat toothed wheel with a hole in the middle, written as six parts (strips and lists) whose
// place in the buffers the part table records for the gear layer.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_Gear : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_Gear();
  ~CDX8w52PrimObj_Gear() override;

  // 26n + 12 vertices and 30n + 12 indices (pIndex must not be null); fills the part table.
  // A gear without teeth, or with more than 16-bit indices reach, writes nothing and leaves an
  // empty table.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  void SetGear(float r0, float r, float t, int n, float h);

  float m_fR0 = 0.0f;  // hole radius
  float m_fR = 0.0f;   // pitch radius
  float m_fT = 0.0f;   // thickness
  int m_nTeeth = 0;
  float m_fH = 0.0f;   // tooth height
  // Part table of parts 0-5: front ring, front teeth, back ring, back teeth, outer wall, hole wall.
  int m_nStartVertex[6] = {};
  int m_nNumVertex[6] = {};
  int m_nStartIndex[6] = {};
  int m_nNumIndex[6] = {};

 private:
  bool Drawable() const;
};
