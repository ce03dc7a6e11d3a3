/*
 * Loads a Qmx mesh into managed-pool vertex and index buffers and draws it. LoadFromFile reads the
 * file into m_Mesh, creates both buffers, locks them and has the mesh fill them. Render binds the
 * buffers with m_dwShader and draws either the whole index list or one attribute range at a time.
 * The 32-byte stride appears in the buffer size, in Generate and in SetStreamSource, and all three
 * must stay in step.
 */
#include "QmxModelHolder.h"

#include "DX8w52PrimObject.h"

CQmxModelHolder::~CQmxModelHolder() { Release(); }

void CQmxModelHolder::Release() {
  if (m_pVB) m_pVB->Release();
  if (m_pIB) m_pIB->Release();
  m_pVB = nullptr;
  m_pIB = nullptr;
}

HRESULT CQmxModelHolder::LoadFromFile(IDirect3DDevice8* pDevice, const char* pPath) {
  // Old buffers are dropped first, so a failed load leaves the holder with no buffers rather than
  // the previous model's.
  Release();
  if (!pDevice || FAILED(m_Mesh.LoadfromFile(pPath))) return E_FAIL;
  const DWORD vertices = m_Mesh.GetNumVertices();
  const DWORD indices = m_Mesh.GetNumIndices();
  if (vertices == 0 || indices == 0) return E_FAIL;
  // For example, 100 vertices take 3200 bytes and 300 indices take 600 bytes. If only the index
  // buffer fails, Release frees the vertex buffer already made.
  if (FAILED(pDevice->CreateVertexBuffer(vertices * 32, D3DUSAGE_WRITEONLY, 0x112, D3DPOOL_MANAGED, &m_pVB)) ||
      FAILED(pDevice->CreateIndexBuffer(indices * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                        D3DPOOL_MANAGED, &m_pIB))) {
    Release();
    return E_FAIL;
  }
  BYTE* pVertex = nullptr;
  BYTE* pIndex = nullptr;
  // A lock size of 0 locks the whole buffer.
  if (FAILED(m_pVB->Lock(0, 0, &pVertex, 0))) {
    Release();
    return E_FAIL;
  }
  if (FAILED(m_pIB->Lock(0, 0, &pIndex, 0))) {
    // The vertex buffer, already locked, is unlocked before both buffers are released.
    m_pVB->Unlock();
    Release();
    return E_FAIL;
  }
  m_Mesh.Generate(pVertex, reinterpret_cast<WORD*>(pIndex), 32, PRIMVERTEX_POSNORMTEX);
  m_pIB->Unlock();
  m_pVB->Unlock();
  return S_OK;
}

HRESULT CQmxModelHolder::Render(IDirect3DDevice8* pDevice) {
  if (!m_pVB || !m_pIB) return E_FAIL;
  // The cull mode is changed only when the mesh does not cull, but the restore at the end sets
  // counter-clockwise culling every time.
  if (!m_Mesh.m_bCull) pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  pDevice->SetVertexShader(m_dwShader);
  pDevice->SetStreamSource(0, m_pVB, 32);
  pDevice->SetIndices(m_pIB, 0);
  // Without an attribute table, the whole list is drawn: 300 indices give 100 triangles.
  if (m_Mesh.m_dwNumAttrib == 0 || !m_Mesh.m_pAttribTable) {
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_Mesh.GetNumVertices(), 0, m_Mesh.GetNumIndices() / 3);
  } else {
    for (DWORD i = 0; i < m_Mesh.m_dwNumAttrib; ++i) {
      const D3DXATTRIBUTERANGE& range = m_Mesh.m_pAttribTable[i];
      if (range.FaceCount == 0) continue;
      // Materials are indexed by the same i as the attribute ranges.
      if (m_bUseMaterials && m_Mesh.m_pMaterials) pDevice->SetMaterial(&m_Mesh.m_pMaterials[i]);
      // The start index is FaceStart * 3 because each face takes three indices, so a range
      // starting at face 10 begins at index 30.
      pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.VertexStart, range.VertexCount,
                                    range.FaceStart * 3, range.FaceCount);
    }
  }
  pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return S_OK;
}
