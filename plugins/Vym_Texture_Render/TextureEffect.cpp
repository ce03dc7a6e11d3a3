/*
 * Holds the shared state of the texture layer's motions and the quad they draw. BuildQuad writes a
 * 2 x 2 plane, with texture coordinates up to the pos's extents, into the dynamic buffers and
 * binds them. After that, DrawQuad may be called any number of times. The base Render and Reset do
 * nothing.
 */
#include "TextureEffect.h"

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8w52PrimObj_Plane.h"
#include "DynamicShape.h"

namespace {
// Size of one vertex of position and texture coordinates, used both for the stream and to turn
// byte offsets into vertices.
constexpr UINT kStride = sizeof(CDX8w52PrimObjectTexVertex);
}

CTextureEffect::CTextureEffect() = default;
CTextureEffect::~CTextureEffect() = default;

LONG CTextureEffect::Render(int, IDirect3DDevice8*, const D3DXMATRIXA16&, const D3DXMATRIXA16&, float, float) {
  return 0;
}

void CTextureEffect::Reset(int) {}

bool CTextureEffect::BuildQuad(int pos, IDirect3DDevice8* device, DWORD& startIndex) {
  pos &= 1;
  // startIndex is 0 on every failed return.
  startIndex = 0;
  if (!device || !m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB) return false;
  CDX8w52PrimObj_Plane plane;
  plane.SetPlane(2.0f, 2.0f, false);
  plane.m_fUMin = 0.0f;
  plane.m_fVMin = 0.0f;
  plane.m_fUMax = m_fUExtent[pos];
  plane.m_fVMax = m_fVExtent[pos];
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  DWORD vertexOffset = 0;
  if (!GenerateIntoDynamicBuffers(plane, m_pDynamicVB, m_pDynamicIB, kStride, PRIMVERTEX_POSTEX, vertexOffset,
                                  startIndex))
    return false;
  // The base vertex is the byte offset over the stride, e.g. 400 bytes of 20 give 20.
  device->SetIndices(m_pDynamicIB->m_pIB, vertexOffset / kStride);
  return true;
}

void CTextureEffect::DrawQuad(IDirect3DDevice8* device, DWORD startIndex) {
  // 4 vertices and 2 triangles from startIndex, using the buffers BuildQuad bound.
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, startIndex, 2);
}
