// A vertex of the flat strips the wheel and rail layers build: the normal straight up, u along
// the strip and v 0.
#pragma once

#include "DX8w52PrimObject.h"

inline void PutStripVertex(CDX8w52PrimObjectVertex& v, float x, float y, float z, float u) {
  v.p = D3DXVECTOR3(x, y, z);
  v.n = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  v.tu = u;
  v.tv = 0.0f;
}
