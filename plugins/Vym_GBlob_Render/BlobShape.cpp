/*
 * Keeps a CDX8w52PrimObj_Blob sphere together with two arrays of its vertex count, one holding a
 * phase triple and one holding the current position of each vertex. SetDivisions rebuilds all
 * three, and the constructor runs it with 32 x 16. SetPhases and Displace read only the sphere's
 * rest positions, so displacement never builds up from frame to frame. Render displaces the
 * vertices, streams vertices and indices into the engine's dynamic buffers and draws them.
 */
#include "BlobShape.h"

#include <cmath>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8w52PrimObj_Blob.h"

namespace {
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);
}

CBlobShape::CBlobShape(DX8DynamicVB* vertices, DX8DynamicIB* indices) : m_pVB(vertices), m_pIB(indices) {
  SetDivisions(32, 16);
}

CBlobShape::~CBlobShape() = default;

int CBlobShape::GetVertexCount() const { return m_pSphere ? m_pSphere->m_nVertexCount : 0; }
int CBlobShape::GetIndexCount() const { return m_pSphere ? 3 * m_pSphere->m_nTriangleCount : 0; }

void CBlobShape::SetDivisions(int slices, int stacks) {
  m_pSphere = std::make_unique<CDX8w52PrimObj_Blob>();
  m_pSphere->Allocate(slices, stacks);
  const int n = GetVertexCount();
  // The arrays are allocated before SetPhases because SetPhases writes m_pPhase.
  m_pPhase = std::make_unique<D3DXVECTOR3[]>(static_cast<std::size_t>(n));
  m_pPosition = std::make_unique<D3DXVECTOR3[]>(static_cast<std::size_t>(n));
  SetPhases(5.0f, 6.0f, 8.0f);
  for (int i = 0; i < n; ++i) m_pPosition[i] = m_pSphere->m_pPos[i];
}

void CBlobShape::SetPhases(float a, float b, float c) {
  const int n = GetVertexCount();
  for (int i = 0; i < n; ++i) {
    const D3DXVECTOR3& p = m_pSphere->m_pPos[i];
    m_pPhase[i] = D3DXVECTOR3(a * std::atan2(p.x, p.y), b * std::atan2(p.x, p.z), c * std::atan2(p.y, p.z));
  }
}

void CBlobShape::Displace(float t, float amplitude) {
  const int n = GetVertexCount();
  for (int i = 0; i < n; ++i) {
    const D3DXVECTOR3& phase = m_pPhase[i];
    // Each 1 - cos term lies in [0, 2], so f runs from 1 to 1 + 6A. With A = 0.3 that gives 1 to
    // 2.8, and at t = 0 with zero phases f is exactly 1.
    const float f = 1.0f + amplitude * ((1.0f - std::cos(5.0f * t + phase.x)) + (1.0f - std::cos(7.0f * t + phase.y)) +
                                        (1.0f - std::cos(8.0f * t + phase.z)));
    m_pPosition[i] = m_pSphere->m_pPos[i] * f;
  }
}

void CBlobShape::Render(IDirect3DDevice8* device, float t, float amplitude) {
  Displace(t, amplitude);
  const int vertexCount = GetVertexCount(), indexCount = GetIndexCount();
  // Displace has already run at this point, so the positions advance even when nothing is drawn.
  if (!device || !m_pVB || !m_pIB || vertexCount == 0) return;

  DWORD vbOffset = 0, ibStart = 0;
  auto* v = static_cast<CDX8w52PrimObjectVertex*>(m_pVB->Lock(static_cast<DWORD>(vertexCount) * kStride, vbOffset));
  // The index buffer is locked only if the vertex lock worked, and each buffer below is unlocked
  // only if its own lock worked.
  WORD* idx = v ? m_pIB->Lock(static_cast<DWORD>(indexCount), ibStart) : nullptr;
  if (v && idx) {
    const D3DXVECTOR3 none(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < vertexCount; ++i) {
      v[i].p = m_pPosition[i];
      // Normals start at zero; CalcNormalVector then fills them from the displaced positions and
      // the sphere's indices.
      v[i].n = none;
      v[i].tu = m_pSphere->m_pUV[i].x;
      v[i].tv = m_pSphere->m_pUV[i].y;
    }
    m_pSphere->CalcNormalVector(v, PRIMVERTEX_POSNORMTEX, m_pPosition.get(), m_pSphere->m_pIndex.get());
    for (int i = 0; i < indexCount; ++i) idx[i] = m_pSphere->m_pIndex[i];
  }
  if (v) m_pVB->Unlock();
  if (idx) m_pIB->Unlock();
  if (!v || !idx) return;  // no room this frame: the blob is left out
  // Lock returns a byte offset, and dividing it by the stride turns it into the base vertex. The
  // unshifted sphere indices copied above then address this frame's vertices: an offset of 10
  // strides gives base vertex 10.
  device->SetIndices(m_pIB->m_pIB, vbOffset / kStride);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertexCount), ibStart,
                               static_cast<UINT>(indexCount / 3));
}
