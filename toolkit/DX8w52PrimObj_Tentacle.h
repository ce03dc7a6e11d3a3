// A chain of segments drawn through a matrix stack: each segment translated, rotated and shrunk
// relative to the one before. A subclass supplies the segment's geometry and buffers.
#pragma once

#include <memory>

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "d3dx/matrix_stack.h"

class CDX8w52PrimObj_Tentacle {
 protected:
  // Draws one segment with the stack's top as its world matrix: by default an indexed cube of
  // 24 vertices and 12 triangles from the owner's current stream and indices.
  virtual HRESULT DrawPrimitive(IDirect3DDevice8* pDevice);
  // Creates the subclass's buffers; the base has none.
  virtual HRESULT AllocatePrimitive(IDirect3DDevice8* pDevice);

 public:
  CDX8w52PrimObj_Tentacle();
  virtual ~CDX8w52PrimObj_Tentacle();
  CDX8w52PrimObj_Tentacle(const CDX8w52PrimObj_Tentacle&) = delete;
  CDX8w52PrimObj_Tentacle& operator=(const CDX8w52PrimObj_Tentacle&) = delete;

  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* pDevice);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* pDevice);

  void SetSpeed(float speed) { m_fSpeed = speed; }
  D3DXVECTOR3* GetLightDirection() { return m_pLightDirection.get(); }
  // phase += dt x speed; keeps W x V and P for the segments.
  HRESULT FrameMove(IDirect3DDevice8* pDevice, float dt, const D3DXMATRIXA16& world, const D3DXMATRIXA16& view,
                    const D3DXMATRIXA16& proj);
  HRESULT Render(IDirect3DDevice8* pDevice);

  ID3DXMatrixStack* m_pMatrixStack = nullptr;
  std::unique_ptr<D3DXVECTOR3> m_pLightDirection;
  std::unique_ptr<D3DXVECTOR3[]> m_pAxis;
  std::unique_ptr<D3DXMATRIXA16> m_pView;
  std::unique_ptr<D3DXMATRIXA16> m_pProj;
  float m_fPhase = 0.0f;
  float m_fSpeed = 1.0f;
  float m_fSegmentOffset = 2.25f;
  int m_nSegment = 19;
  float m_fSegmentScale = 0.9f;

 protected:
  // Segments first .. m_nSegment - 1 on the stack's current top.
  void DrawTentacle(IDirect3DDevice8* pDevice, int first, float angle1, float angle2);
};
