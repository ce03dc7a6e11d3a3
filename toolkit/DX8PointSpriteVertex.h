// Owner of one point-sprite vertex buffer with the FVF code its owner chose.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8PointSpriteVertex {
 public:
  CDX8PointSpriteVertex();
  virtual ~CDX8PointSpriteVertex();
  CDX8PointSpriteVertex(const CDX8PointSpriteVertex&) = delete;
  CDX8PointSpriteVertex& operator=(const CDX8PointSpriteVertex&) = delete;

  void SetD3DFVF(DWORD fvf) { m_dwFVF = fvf; }
  // usage | D3DUSAGE_POINTS, FVF = m_dwFVF. A buffer made earlier is released first.
  virtual HRESULT CreateVertexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, D3DPOOL pool);
  // D3DERR_INVALIDCALL while the buffer does not exist.
  HRESULT Lock(UINT offset, UINT size, BYTE** ppData, DWORD flags);
  HRESULT Unlock();

  IDirect3DVertexBuffer8* m_pVB = nullptr;
  DWORD m_dwFVF = 0;  // the particle layer writes it directly
};
