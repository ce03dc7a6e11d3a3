/*
 * Draws the super-ellipsoid one strip at a time: the base generator's lock callback takes room for
 * each strip in the engine's dynamic vertex buffer, and the unlock callback draws that strip at
 * once. Draw binds the buffer and holds the device only while generating.
 */
#include "StreamedSuperEllipse.h"

#include "DX8DynamicVB.h"
#include "DX8w52PrimObject.h"

namespace {
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);
}

CStreamedSuperEllipse::CStreamedSuperEllipse(DX8DynamicVB* vertices) : m_pVB(vertices) {}
CStreamedSuperEllipse::~CStreamedSuperEllipse() = default;

void CStreamedSuperEllipse::Draw(IDirect3DDevice8* device) {
  m_nStripsDrawn = 0;
  if (!device || !m_pVB || !m_pVB->m_pVB) return;
  m_pDevice = device;
  device->SetStreamSource(0, m_pVB->m_pVB, kStride);
  Generate(nullptr, nullptr, static_cast<int>(kStride), PRIMVERTEX_POSNORMTEX);
  // Cleared so that a lock outside Draw unlocks without drawing.
  m_pDevice = nullptr;
}

void CStreamedSuperEllipse::OnLockStart(void*& out) {
  const DWORD bytes = static_cast<DWORD>(StripVertexCount()) * kStride;
  DWORD offset = 0;
  out = m_pVB ? m_pVB->Lock(bytes, offset) : nullptr;
  m_bLocked = out != nullptr;
  // The buffer hands back a byte offset; dividing by the stride gives the start vertex
  // DrawPrimitive needs.
  m_dwStripStart = offset / kStride;
  if (!m_bLocked) {
    // the generator writes the strip regardless: give it room that is never drawn
    m_Scratch.resize(bytes);
    out = m_Scratch.data();
  }
}

void CStreamedSuperEllipse::OnLockEnd() {
  if (!m_bLocked) return;
  m_pVB->Unlock();
  m_bLocked = false;
  if (!m_pDevice) return;
  // A strip of 2 x (divisions + 1) vertices holds two fewer triangles: 8 divisions give 18
  // vertices and 16 triangles.
  m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_dwStripStart, static_cast<UINT>(StripVertexCount() - 2));
  ++m_nStripsDrawn;
}
