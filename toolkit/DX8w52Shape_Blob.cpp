/*
 * Keeps a wobbling blob sphere together with its vertex and index buffers and its animation.
 * Allocate builds the sphere and gives each vertex three phase angles from its direction, and
 * RestoreDeviceObjects creates both buffers and fills them once. Each FrameMove scales every rest
 * position, recomputes the normals and writes the new positions, and Render draws the indexed
 * triangle list. SetVertexKind must come before RestoreDeviceObjects, and InvalidateDeviceObjects
 * releases the buffers before a device reset.
 */
#include "DX8w52Shape_Blob.h"

#include <cmath>
#include <cstring>

#include "DX8PrimLimits.h"

CDX8w52Shape_Blob::CDX8w52Shape_Blob()
    : m_pBlob(std::make_unique<CDX8w52PrimObj_Blob>()), m_pVertex(std::make_unique<CDX8Vertex>()) {
  Allocate(32, 16);
}

CDX8w52Shape_Blob::~CDX8w52Shape_Blob() = default;

void CDX8w52Shape_Blob::SetVertexKind(int stride, int kind) {
  m_nStride = stride;
  m_nKind = kind;
}

void CDX8w52Shape_Blob::Allocate(int a, int b) {
  m_pBlob->Allocate(a, b);
  const int n = static_cast<int>(m_pBlob->GetNumVertices());
  m_Phase.assign(3 * static_cast<std::size_t>(n), 0.0f);
  m_Position.assign(static_cast<std::size_t>(n), D3DXVECTOR3(0, 0, 0));
  for (int i = 0; i < n; ++i) {
    const D3DXVECTOR3& p = m_pBlob->m_pPos[i];
    // Different multipliers of the three direction angles give neighbouring vertices unrelated
    // phases; a point on an axis gets atan2(0, 0) = 0.
    m_Phase[3 * i] = 5.0f * std::atan2(p.x, p.y);
    m_Phase[3 * i + 1] = 6.0f * std::atan2(p.x, p.z);
    m_Phase[3 * i + 2] = 8.0f * std::atan2(p.y, p.z);
    m_Position[i] = p;
  }
}

HRESULT CDX8w52Shape_Blob::RestoreDeviceObjects(IDirect3DDevice8* pDevice) {
  // A stride and kind pair the check refuses fails before any buffer exists.
  if (!dx8prim::StrideHoldsKind(m_nStride, m_nKind)) return D3DERR_INVALIDCALL;
  m_nVertexCount = static_cast<int>(m_pBlob->GetNumVertices());
  m_nIndexCount = static_cast<int>(m_pBlob->GetNumIndices());
  // Kind 4 buffers are made without D3DUSAGE_WRITEONLY.
  const DWORD usage = m_nKind == PRIMVERTEX_BUMP ? 0 : D3DUSAGE_WRITEONLY;
  HRESULT hr = m_pVertex->CreateVertexBuffer(pDevice, static_cast<DWORD>(m_nVertexCount * m_nStride), usage,
                                             D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  // Two bytes per 16-bit index.
  hr = m_pVertex->CreateIndexBuffer(pDevice, static_cast<DWORD>(2 * m_nIndexCount), usage, D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  BYTE* v = nullptr;
  BYTE* i = nullptr;
  if (FAILED(hr = m_pVertex->Lock(0, 0, &v, 0))) return hr;
  if (FAILED(hr = m_pVertex->IndexLock(0, 0, &i, 0))) {
    // The vertex buffer is unlocked before returning, so it is not left locked.
    m_pVertex->Unlock();
    return hr;
  }
  m_pBlob->Generate(v, reinterpret_cast<WORD*>(i), m_nStride, m_nKind);
  m_pVertex->IndexUnlock();
  m_pVertex->Unlock();
  return S_OK;
}

HRESULT CDX8w52Shape_Blob::InvalidateDeviceObjects(IDirect3DDevice8*) {
  SafeRelease(m_pVertex->m_pVB);
  SafeRelease(m_pVertex->m_pIB);
  return S_OK;
}

HRESULT CDX8w52Shape_Blob::FrameMove(float t) {
  const int n = static_cast<int>(m_Position.size());
  for (int i = 0; i < n; ++i) {
    const float f1 = m_Phase[3 * i], f2 = m_Phase[3 * i + 1], f3 = m_Phase[3 * i + 2];
    // Each term 1 - cos lies in [0, 2], so s spans 1 to 1 + 6·m_fScaleRadius, which is 1 to 1.6 at
    // the default 0.1.
    const float s = 1.0f + m_fScaleRadius * ((1.0f - std::cos(7.0f * t + f2)) + (1.0f - std::cos(8.0f * t + f3)) +
                                             (1.0f - std::cos(5.0f * t + f1)));
    m_Position[i] = m_pBlob->m_pPos[i] * s;
  }
  // The buffer holds the sphere made at restore time; a sphere reallocated since then waits
  // for the next restore instead of being written past the buffer's end.
  if (n != m_nVertexCount) return E_FAIL;
  BYTE* v = nullptr;
  if (FAILED(m_pVertex->Lock(0, 0, &v, 0))) return E_FAIL;
  // Normals come from the moved positions and the blob's own index list; CalcNormalVector writes
  // them only for kinds 0 and 5.
  m_pBlob->CalcNormalVector(v, m_nKind, m_Position.data(), m_pBlob->m_pIndex.get());
  const std::size_t step = m_nKind == PRIMVERTEX_POSNORMTEX ? 32 : m_nKind == PRIMVERTEX_POSNORM ? 24 : 0;
  // Positions go into the first 12 bytes of each vertex at the fixed size 32 or 24; buffers of
  // other kinds keep their restore-time positions.
  if (step)
    for (int i = 0; i < n; ++i) std::memcpy(v + i * step, &m_Position[i], sizeof(D3DXVECTOR3));
  m_pVertex->Unlock();
  return S_OK;
}

HRESULT CDX8w52Shape_Blob::Render(IDirect3DDevice8* pDevice) {
  pDevice->SetStreamSource(0, m_pVertex->m_pVB, static_cast<UINT>(m_nStride));
  pDevice->SetIndices(m_pVertex->m_pIB, 0);
  // Three indices per triangle.
  return pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m_nVertexCount), 0,
                                       static_cast<UINT>(m_nIndexCount / 3));
}
