/*
 * Owns one point-sprite vertex buffer. It is made with the FVF set through SetD3DFVF, so that
 * value must be set before CreateVertexBuffer reads it. Lock and Unlock go straight to the buffer.
 */
#include "DX8PointSpriteVertex.h"

CDX8PointSpriteVertex::CDX8PointSpriteVertex() = default;

CDX8PointSpriteVertex::~CDX8PointSpriteVertex() { SafeRelease(m_pVB); }

HRESULT CDX8PointSpriteVertex::CreateVertexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage,
                                                  D3DPOOL pool) {
  SafeRelease(m_pVB);
  // Whatever usage bits the caller passes are kept, and D3DUSAGE_POINTS is added to them.
  const HRESULT hr = pDevice->CreateVertexBuffer(bytes, usage | D3DUSAGE_POINTS, m_dwFVF, pool, &m_pVB);
  if (FAILED(hr)) m_pVB = nullptr;
  return hr;
}

HRESULT CDX8PointSpriteVertex::Lock(UINT offset, UINT size, BYTE** ppData, DWORD flags) {
  return m_pVB ? m_pVB->Lock(offset, size, ppData, flags) : D3DERR_INVALIDCALL;
}

HRESULT CDX8PointSpriteVertex::Unlock() { return m_pVB ? m_pVB->Unlock() : D3DERR_INVALIDCALL; }
