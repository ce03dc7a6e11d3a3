// An animated ribbon figure: one 16-point ribbon, regenerated every frame, drawn several times
// under world matrices that a subclass builds on a matrix stack.
#pragma once

#include <memory>

#include "DX8Vertex.h"
#include "DX8w52PrimObj_FlashArtLine.h"
#include "d3dx/matrix_stack.h"

class CDX8w52Shape_FlashArt {
 public:
  CDX8w52Shape_FlashArt();
  CDX8w52Shape_FlashArt(const CDX8w52Shape_FlashArt&) = delete;
  CDX8w52Shape_FlashArt& operator=(const CDX8w52Shape_FlashArt&) = delete;

 protected:
  // Builds the copies' starting state on the stack (after it was reset to the identity).
  virtual void SetInitWorldMatrix(float a, float b);
  // Called once per copy; the stack's top is that copy's world matrix.
  virtual void SetWorldMatrix(float a, float b);
  // Moves the line's points.
  virtual void FrameMove(float a, float b, D3DXVECTOR3* pPoints);

 public:
  virtual ~CDX8w52Shape_FlashArt();

  void SetVertexKind(int stride, int kind);
  void SetThin(float thickness);
  int GetPolyLineNum() const;

  HRESULT RestoreDeviceObjects(IDirect3DDevice8* pDevice);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* pDevice);
  // Draws the repeats as triangle strips with c3-c6 = transpose(T x M2 x M1 x M3) per copy.
  HRESULT Render(IDirect3DDevice8* pDevice, float a, float b, const D3DXMATRIX& m1, const D3DXMATRIX& m2,
                 const D3DXMATRIX& m3);

  int m_nStride = 0;
  int m_nKind = 0;
  int m_nRepeat = 16;
  int m_nVertexCount = 0;
  std::unique_ptr<CDX8w52PrimObj_FlashArtLine> m_pLine;
  std::unique_ptr<CDX8Vertex> m_pVertex;
  ID3DXMatrixStack* m_pMatrixStack = nullptr;
};
