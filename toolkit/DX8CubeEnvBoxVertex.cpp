/*
 * Builds and draws an eight-corner cube from managed vertex and index buffers. GenerateEnvBox
 * releases any old buffers, creates both and fills them. SetStreamIndices binds them and has to
 * come before Draw.
 */
#include "DX8CubeEnvBoxVertex.h"

#include <cstring>

namespace {

// Corner i: x from bit 0, y from bit 1, z from bit 2 (+1 when set).
const WORD kEnvBoxIndices[36] = {0, 1, 2, 2, 1, 3, 1, 5, 3, 3, 5, 7, 2, 3, 6, 6, 3, 7,
                                 0, 2, 4, 4, 2, 6, 1, 0, 5, 5, 0, 4, 5, 4, 7, 7, 4, 6};

}  // namespace

CDX8CubeEnvBoxVertex::CDX8CubeEnvBoxVertex() = default;

CDX8CubeEnvBoxVertex::~CDX8CubeEnvBoxVertex() {
  SafeRelease(m_pVB);
  SafeRelease(m_pIB);
}

HRESULT CDX8CubeEnvBoxVertex::GenerateEnvBox(IDirect3DDevice8* pDevice) {
  SafeRelease(m_pVB);
  SafeRelease(m_pIB);
  // 8 corners of three floats each: 8 x 12 = 96 bytes.
  HRESULT hr = pDevice->CreateVertexBuffer(8 * 12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &m_pVB);
  if (FAILED(hr)) {
    m_pVB = nullptr;
    return hr;
  }
  hr = pDevice->CreateIndexBuffer(sizeof kEnvBoxIndices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &m_pIB);
  if (FAILED(hr)) {
    m_pIB = nullptr;
    return hr;
  }

  BYTE* data = nullptr;
  hr = m_pVB->Lock(0, 0, &data, 0);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < 8; ++i) {
    // Example: i = 5 (binary 101) gives the corner (1, -1, 1).
    const FLOAT corner[3] = {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
    std::memcpy(data + i * sizeof corner, corner, sizeof corner);
  }
  m_pVB->Unlock();

  hr = m_pIB->Lock(0, 0, &data, 0);
  if (FAILED(hr)) return hr;
  std::memcpy(data, kEnvBoxIndices, sizeof kEnvBoxIndices);
  m_pIB->Unlock();
  return S_OK;
}

HRESULT CDX8CubeEnvBoxVertex::SetStreamIndices(IDirect3DDevice8* pDevice) {
  if (!m_pVB || !m_pIB) return E_FAIL;
  pDevice->SetStreamSource(0, m_pVB, 12);
  pDevice->SetIndices(m_pIB, 0);
  return S_OK;
}

HRESULT CDX8CubeEnvBoxVertex::Draw(IDirect3DDevice8* pDevice) {
  // Base index 0, 8 vertices from 0, 12 triangles, which read all 36 indices.
  return pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 12);
}
