/*
 * Creates one dynamic, write-only vertex buffer of capacity bytes in the default pool and records
 * the same parameters in m_Desc. The destructor ends any open lock before releasing the buffer.
 */
#include "DX8DynamicVB.h"

DX8DynamicVB::DX8DynamicVB(IDirect3DDevice8* pDevice, DWORD usage, const unsigned int& capacity)
    : m_dwCapacity(capacity) {
  usage |= D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
  m_Desc.Format = D3DFMT_VERTEXDATA;
  m_Desc.Type = D3DRTYPE_VERTEXBUFFER;
  m_Desc.Usage = usage;
  m_Desc.Pool = D3DPOOL_DEFAULT;
  m_Desc.Size = capacity;
  // The buffer is created with an XYZ format, but callers set their own vertex format and stride
  // when they draw.
  m_Desc.FVF = D3DFVF_XYZ;
  if (FAILED(pDevice->CreateVertexBuffer(capacity, usage, D3DFVF_XYZ, D3DPOOL_DEFAULT, &m_pVB))) m_pVB = nullptr;
}

// A default-pool buffer: it must go before the device is reset.
DX8DynamicVB::~DX8DynamicVB() {
  Unlock();
  SafeRelease(m_pVB);
}
