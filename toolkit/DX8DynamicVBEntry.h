// One slot of the dynamic-buffer manager: a vertex size and the buffer made for it.
#pragma once

#include "DX8DynamicVB.h"
#include "win/types.h"

class DX8DynamicVBEntry {
 public:
  explicit DX8DynamicVBEntry(DWORD componentSize) : m_dwComponentSize(componentSize) {}
  virtual ~DX8DynamicVBEntry();
  DX8DynamicVBEntry(const DX8DynamicVBEntry&) = delete;
  DX8DynamicVBEntry& operator=(const DX8DynamicVBEntry&) = delete;

  DWORD m_dwComponentSize = 0;  // vertex stride in bytes
  DX8DynamicVB* m_pVB = nullptr;  // null until VBInitialization
};
