// Owner of one static vertex buffer and one 16-bit index buffer of caller-chosen sizes.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8Vertex {
 public:
  CDX8Vertex();
  virtual ~CDX8Vertex();
  CDX8Vertex(const CDX8Vertex&) = delete;
  CDX8Vertex& operator=(const CDX8Vertex&) = delete;

  // FVF 0. A buffer made earlier is released first.
  virtual HRESULT CreateVertexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, D3DPOOL pool);
  HRESULT CreateIndexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, D3DPOOL pool);

  // Size 0 locks the whole buffer. D3DERR_INVALIDCALL while the buffer does not exist.
  HRESULT Lock(UINT offset, UINT size, BYTE** ppData, DWORD flags);
  HRESULT Unlock();
  HRESULT IndexLock(UINT offset, UINT size, BYTE** ppData, DWORD flags);
  HRESULT IndexUnlock();

  IDirect3DVertexBuffer8* m_pVB = nullptr;
  IDirect3DIndexBuffer8* m_pIB = nullptr;

 protected:
  HRESULT MakeVertexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, DWORD fvf, D3DPOOL pool);
};
