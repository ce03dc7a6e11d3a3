// The shared dynamic buffers every layer streams its geometry through: one vertex buffer per
// registered vertex size and one 16-bit index buffer. Built on device restore as
// SetVertexInfoSize, RegisterComponentSize per size, VBInitialization, IBInitialization; marked
// once per frame with FrameMove.
#pragma once

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8DynamicVBEntry.h"
#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8DynamicVertexIndexManager {
 public:
  CDX8DynamicVertexIndexManager();
  virtual ~CDX8DynamicVertexIndexManager();
  CDX8DynamicVertexIndexManager(const CDX8DynamicVertexIndexManager&) = delete;
  CDX8DynamicVertexIndexManager& operator=(const CDX8DynamicVertexIndexManager&) = delete;

  // Drops every slot with its buffer and makes n empty ones.
  void SetVertexInfoSize(int n);
  // Takes the first empty slot; E_FAIL when none is left.
  HRESULT RegisterComponentSize(DWORD stride);
  // One buffer of vertexCount x size bytes per registered slot; creation failures show later
  // as failed locks.
  void VBInitialization(IDirect3DDevice8* pDevice, DWORD usage, unsigned int vertexCount);
  void IBInitialization(IDirect3DDevice8* pDevice, unsigned int indexCount);
  // The buffer of the first slot of that size; null when there is none.
  DX8DynamicVB* QueryDynamicVB(DWORD stride);
  // The first lock of every buffer after this discards and starts at 0.
  void FrameMove();

  int m_nSlots = 0;
  DX8DynamicVBEntry** m_ppEntries = nullptr;
  DX8DynamicIB* m_pIB = nullptr;  // read directly by the layers

 private:
  void DeleteSlots();
};
