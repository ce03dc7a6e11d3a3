/*
 * Owns an array of slots, each holding a vertex size and that size's dynamic vertex buffer, plus
 * one dynamic index buffer. RegisterComponentSize fills slots in order. VBInitialization gives
 * each filled slot a buffer, and QueryDynamicVB finds one by size. FrameMove marks every existing
 * buffer so its next lock discards and starts again at 0. The destructor frees the slots before
 * the index buffer.
 */
#include "DX8DynamicVertexIndexManager.h"

CDX8DynamicVertexIndexManager::CDX8DynamicVertexIndexManager() = default;

CDX8DynamicVertexIndexManager::~CDX8DynamicVertexIndexManager() {
  DeleteSlots();
  delete m_pIB;
}

void CDX8DynamicVertexIndexManager::DeleteSlots() {
  // Deleting a null slot does nothing, and each entry deletes its own buffer.
  for (int i = 0; i < m_nSlots; ++i) delete m_ppEntries[i];
  delete[] m_ppEntries;
  m_ppEntries = nullptr;
  m_nSlots = 0;
}

void CDX8DynamicVertexIndexManager::SetVertexInfoSize(int n) {
  DeleteSlots();
  if (n <= 0) return;
  // The () sets every pointer to null, which is how RegisterComponentSize recognises a free slot.
  m_ppEntries = new DX8DynamicVBEntry*[n]();
  m_nSlots = n;
}

HRESULT CDX8DynamicVertexIndexManager::RegisterComponentSize(DWORD stride) {
  // Sizes are not checked for duplicates; a size registered twice takes a second slot, which
  // QueryDynamicVB never returns.
  for (int i = 0; i < m_nSlots; ++i) {
    if (!m_ppEntries[i]) {
      m_ppEntries[i] = new DX8DynamicVBEntry(stride);
      return S_OK;
    }
  }
  return E_FAIL;
}

void CDX8DynamicVertexIndexManager::VBInitialization(IDirect3DDevice8* pDevice, DWORD usage,
                                                     unsigned int vertexCount) {
  for (int i = 0; i < m_nSlots; ++i) {
    DX8DynamicVBEntry* entry = m_ppEntries[i];
    // Unregistered slots get no buffer.
    if (!entry) continue;
    // A second call replaces the buffers; the earlier ones are freed, not leaked.
    delete entry->m_pVB;
    // Bytes per buffer: for example, 1000 vertices of 28 bytes give a 28000-byte buffer.
    const unsigned int capacity = vertexCount * entry->m_dwComponentSize;
    entry->m_pVB = new DX8DynamicVB(pDevice, usage, capacity);
  }
}

void CDX8DynamicVertexIndexManager::IBInitialization(IDirect3DDevice8* pDevice, unsigned int indexCount) {
  // Capacity is counted in indices; the buffer itself takes two bytes for each.
  delete m_pIB;
  m_pIB = new DX8DynamicIB(pDevice, indexCount);
}

DX8DynamicVB* CDX8DynamicVertexIndexManager::QueryDynamicVB(DWORD stride) {
  for (int i = 0; i < m_nSlots; ++i) {
    if (m_ppEntries[i] && m_ppEntries[i]->m_dwComponentSize == stride) return m_ppEntries[i]->m_pVB;
  }
  return nullptr;
}

// Tolerates a manager whose buffers were never made, so a failed restore does not crash the show.
void CDX8DynamicVertexIndexManager::FrameMove() {
  for (int i = 0; i < m_nSlots; ++i) {
    if (m_ppEntries[i] && m_ppEntries[i]->m_pVB) m_ppEntries[i]->m_pVB->FlushAtFrameStart();
  }
  if (m_pIB) m_pIB->FlushAtFrameStart();
}
