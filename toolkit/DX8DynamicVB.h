// One write-only dynamic vertex buffer used as a ring: appended to within a frame with
// no-overwrite locks, discarded at the first lock of the next frame or when a lock does not fit.
// The layers read and write the members and inline Lock and Unlock, so their order is fixed.
#pragma once

#include "DX8DynamicRing.h"
#include "d3d8/d3d8.h"
#include "win/types.h"

class DX8DynamicVB {
 public:
  // usage gains D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY. A creation failure leaves m_pVB null.
  DX8DynamicVB(IDirect3DDevice8* pDevice, DWORD usage, const unsigned int& capacity);
  virtual ~DX8DynamicVB();
  DX8DynamicVB(const DX8DynamicVB&) = delete;
  DX8DynamicVB& operator=(const DX8DynamicVB&) = delete;

  // Reserves bytes and returns them, or null (offset 0). Draw from offset / stride.
  void* Lock(DWORD bytes, DWORD& offset) {
    return dx8dynamic::RingLock(m_pVB, m_dwCapacity, m_dwOffset, m_bFlush, m_bLocked, bytes, 1, offset);
  }

  void Unlock() { dx8dynamic::RingUnlock(m_pVB, m_bLocked); }

  void FlushAtFrameStart() { m_bFlush = true; }

  IDirect3DVertexBuffer8* m_pVB = nullptr;
  DWORD m_dwCapacity = 0;  // bytes
  DWORD m_dwOffset = 0;    // next free byte
  bool m_bLocked = false;
  bool m_bFlush = true;  // the next lock discards
  D3DVERTEXBUFFER_DESC m_Desc{};
};
