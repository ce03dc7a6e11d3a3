// The lattice of tentacles: a body cube and six arms of cubes drawn through the tentacle's
// matrix stack, every segment the same cube in the dynamic buffers with its own transform.
#pragma once

#include "DX8w52PrimObj_Tentacle.h"
#include "win/types.h"

class CCubeTentacle : public CDX8w52PrimObj_Tentacle {
 protected:
  // One segment: the stack's top into c3-c6, then the cube (solid) or its outline (wire).
  HRESULT DrawPrimitive(IDirect3DDevice8* pDevice) override;

 public:
  CCubeTentacle();
  ~CCubeTentacle() override;

  // The body and six arms, bent by the phase.
  virtual void DrawFigure(IDirect3DDevice8* pDevice);

  DWORD m_dwVertexStart = 0;  // first vertex of the cube in the dynamic buffer
  DWORD m_dwIndexStart = 0;   // first index of the cube
  bool m_bWire = false;
};
