/*
 * Creates the 16-bit index buffer behind the ring lock, at two bytes per index (6000 indices take
 * 12000 bytes), and releases it on destruction.
 */
#include "DX8DynamicIB.h"

DX8DynamicIB::DX8DynamicIB(IDirect3DDevice8* pDevice, const unsigned int& capacity) : m_dwCapacity(capacity) {
  const DWORD usage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
  m_Desc.Format = D3DFMT_INDEX16;
  m_Desc.Type = D3DRTYPE_INDEXBUFFER;
  m_Desc.Usage = usage;
  m_Desc.Pool = D3DPOOL_DEFAULT;
  m_Desc.Size = 2 * capacity;
  if (FAILED(pDevice->CreateIndexBuffer(2 * capacity, usage, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &m_pIB)))
    m_pIB = nullptr;
}

DX8DynamicIB::~DX8DynamicIB() {
  // Ends a lock still open so the buffer is not released while mapped.
  Unlock();
  SafeRelease(m_pIB);
}
