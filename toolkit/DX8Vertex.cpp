/*
 * Creates and locks one vertex buffer and one 16-bit index buffer through the device, and holds
 * both until destruction. Each create releases its earlier buffer first and leaves the pointer
 * null on failure. A null pointer is how the lock and unlock calls know there is no buffer; they
 * then return D3DERR_INVALIDCALL.
 */
#include "DX8Vertex.h"

CDX8Vertex::CDX8Vertex() = default;

CDX8Vertex::~CDX8Vertex() {
  SafeRelease(m_pVB);
  SafeRelease(m_pIB);
}

HRESULT CDX8Vertex::MakeVertexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, DWORD fvf,
                                     D3DPOOL pool) {
  SafeRelease(m_pVB);
  const HRESULT hr = pDevice->CreateVertexBuffer(bytes, usage, fvf, pool, &m_pVB);
  // Nulled on failure so the destructor and the lock calls see no buffer.
  if (FAILED(hr)) m_pVB = nullptr;
  return hr;
}

HRESULT CDX8Vertex::CreateVertexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, D3DPOOL pool) {
  // FVF 0 makes a buffer with no FVF code, holding bytes in whatever layout the caller writes.
  return MakeVertexBuffer(pDevice, bytes, usage, 0, pool);
}

HRESULT CDX8Vertex::CreateIndexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, D3DPOOL pool) {
  SafeRelease(m_pIB);
  const HRESULT hr = pDevice->CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pool, &m_pIB);
  if (FAILED(hr)) m_pIB = nullptr;
  return hr;
}

HRESULT CDX8Vertex::Lock(UINT offset, UINT size, BYTE** ppData, DWORD flags) {
  return m_pVB ? m_pVB->Lock(offset, size, ppData, flags) : D3DERR_INVALIDCALL;
}

HRESULT CDX8Vertex::Unlock() { return m_pVB ? m_pVB->Unlock() : D3DERR_INVALIDCALL; }

HRESULT CDX8Vertex::IndexLock(UINT offset, UINT size, BYTE** ppData, DWORD flags) {
  return m_pIB ? m_pIB->Lock(offset, size, ppData, flags) : D3DERR_INVALIDCALL;
}

HRESULT CDX8Vertex::IndexUnlock() { return m_pIB ? m_pIB->Unlock() : D3DERR_INVALIDCALL; }
