// The 16-bit index counterpart of DX8DynamicVB, counted in indices. Its operations are inline
// because the layers compile them in; the members are read directly.
#pragma once

#include "DX8DynamicRing.h"
#include "d3d8/d3d8.h"
#include "win/types.h"

class DX8DynamicIB {
 public:
  // A creation failure leaves m_pIB null; later locks then fail.
  DX8DynamicIB(IDirect3DDevice8* pDevice, const unsigned int& capacity);
  virtual ~DX8DynamicIB();
  DX8DynamicIB(const DX8DynamicIB&) = delete;
  DX8DynamicIB& operator=(const DX8DynamicIB&) = delete;

  // Reserves count indices and returns them, or null (start 0). Draw from start index.
  WORD* Lock(DWORD count, DWORD& startIndex) {
    return reinterpret_cast<WORD*>(
        dx8dynamic::RingLock(m_pIB, m_dwCapacity, m_dwOffset, m_bFlush, m_bLocked, count, 2, startIndex));
  }

  void Unlock() { dx8dynamic::RingUnlock(m_pIB, m_bLocked); }

  void FlushAtFrameStart() { m_bFlush = true; }

  IDirect3DIndexBuffer8* m_pIB = nullptr;
  DWORD m_dwCapacity = 0;  // indices
  DWORD m_dwOffset = 0;    // next free index
  bool m_bLocked = false;
  bool m_bFlush = true;
  D3DINDEXBUFFER_DESC m_Desc{};
};
