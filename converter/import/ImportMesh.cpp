/*
 * Imports an X or DXF model into a system-memory D3DX mesh and keeps a second copy cloned with no
 * pool flags for drawing. Each import calls Destroy first and makes only the system copy, so
 * Render returns E_FAIL until SetFVF or RestoreDeviceObjects makes the device copy.
 * InvalidateDeviceObjects and RestoreDeviceObjects drop and remake that copy around device loss.
 * Materials are copied from the X file, and the texture array holds only nulls.
 */
#include "ImportMesh.h"

#include <algorithm>
#include <new>

#include "DXFReader.h"

namespace {

template <typename T>
void ReleaseAndNull(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

}  // namespace

CImportMesh::CImportMesh()
    : m_pSysMemMesh(nullptr),
      m_pLocalMesh(nullptr),
      m_dwNumMaterials(0),
      m_pMaterials(nullptr),
      m_pTextures(nullptr),
      m_bUseMaterials(TRUE) {}

CImportMesh::~CImportMesh() { Destroy(); }

HRESULT CImportMesh::CreateFromX(IDirect3DDevice8* pDevice, const char* pPath) {
  // An import replaces whatever this object held before.
  Destroy();
  LPD3DXBUFFER adjacency = nullptr;
  LPD3DXBUFFER materials = nullptr;
  DWORD numMaterials = 0;
  HRESULT hr = D3DXLoadMeshFromX(pPath, D3DXMESH_SYSTEMMEM, pDevice, &adjacency, &materials, &numMaterials,
                                 &m_pSysMemMesh);
  // Whatever the loader produced is released, so the object holds nothing.
  if (FAILED(hr)) {
    ReleaseAndNull(adjacency);
    ReleaseAndNull(materials);
    ReleaseAndNull(m_pSysMemMesh);
    return hr;
  }

  // The adjacency must cover every face before the optimiser reads it.
  const DWORD* adjacent = nullptr;
  // Adjacency takes three DWORDs per face, so 100 faces need 1200 bytes. A shorter buffer means
  // the mesh is optimised without adjacency.
  if (adjacency && adjacency->GetBufferSize() / (3 * sizeof(DWORD)) >= m_pSysMemMesh->GetNumFaces())
    adjacent = static_cast<const DWORD*>(adjacency->GetBufferPointer());
  // Attribute sorting groups faces by material and builds the attribute table that DrawSubset
  // relies on in Render.
  hr = m_pSysMemMesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adjacent,
                                      nullptr, nullptr, nullptr);
  // If optimising fails, the materials are skipped and the Destroy below empties the object.
  if (SUCCEEDED(hr) && materials && numMaterials) {
    // Never more records than the buffer holds.
    const DWORD count = std::min<DWORD>(numMaterials, materials->GetBufferSize() / sizeof(D3DXMATERIAL));
    const auto* src = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    m_pMaterials = new (std::nothrow) D3DMATERIAL8[count];
    // The trailing () value-initialises the array, so every texture pointer starts null.
    m_pTextures = new (std::nothrow) IDirect3DTexture8*[count]();
    if (!m_pMaterials || !m_pTextures) {
      hr = E_OUTOFMEMORY;
    } else {
      for (DWORD i = 0; i < count; ++i) {
        m_pMaterials[i] = src[i].MatD3D;
        // Each material's ambient colour is replaced by its diffuse colour.
        m_pMaterials[i].Ambient = m_pMaterials[i].Diffuse;
      }
      // The count is set only once both arrays exist. After an out-of-memory failure it stays 0,
      // and Destroy still deletes whichever array was allocated.
      m_dwNumMaterials = count;
    }
  }
  ReleaseAndNull(adjacency);
  ReleaseAndNull(materials);
  if (FAILED(hr)) Destroy();
  return hr;
}

HRESULT CImportMesh::CreateFromDXF(IDirect3DDevice8* pDevice, const char* pPath) {
  Destroy();
  CDXFReader reader;
  // Open fails both for a bad file and for a stop, and Stopped tells which one happened.
  if (!reader.Open(pPath)) return reader.Stopped() ? E_ABORT : E_FAIL;
  // The reader writes straight into m_pSysMemMesh and leaves it null on failure.
  return reader.CreateMesh(pDevice, &m_pSysMemMesh);
}

HRESULT CImportMesh::SetFVF(IDirect3DDevice8* pDevice, DWORD dwFVF) {
  if (!m_pSysMemMesh) return E_FAIL;
  LPD3DXMESH sysMem = nullptr;
  LPD3DXMESH local = nullptr;
  // Both clones are made before either old copy is released, so a failure leaves the old pair
  // untouched.
  if (FAILED(m_pSysMemMesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, dwFVF, pDevice, &sysMem))) return E_FAIL;
  if (FAILED(m_pSysMemMesh->CloneMeshFVF(0, dwFVF, pDevice, &local))) {
    sysMem->Release();
    return E_FAIL;
  }
  ReleaseAndNull(m_pSysMemMesh);
  ReleaseAndNull(m_pLocalMesh);
  m_pSysMemMesh = sysMem;
  m_pLocalMesh = local;
  // A format without a normal keeps none to compute.
  if (dwFVF & D3DFVF_NORMAL) {
    D3DXComputeNormals(m_pSysMemMesh, nullptr);
    D3DXComputeNormals(m_pLocalMesh, nullptr);
  }
  return S_OK;
}

HRESULT CImportMesh::RestoreDeviceObjects(IDirect3DDevice8* pDevice) {
  ReleaseAndNull(m_pLocalMesh);
  // The device copy is released before the check, so a failure leaves no stale copy behind.
  if (!m_pSysMemMesh) return E_FAIL;
  if (FAILED(m_pSysMemMesh->CloneMeshFVF(0, m_pSysMemMesh->GetFVF(), pDevice, &m_pLocalMesh))) {
    ReleaseAndNull(m_pLocalMesh);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CImportMesh::InvalidateDeviceObjects() {
  ReleaseAndNull(m_pLocalMesh);
  return S_OK;
}

HRESULT CImportMesh::Render(IDirect3DDevice8* pDevice) {
  if (!pDevice || !m_pLocalMesh) return E_FAIL;
  // With materials, each material id is drawn as its own subset, and drawing stops at the first
  // failing subset.
  if (m_bUseMaterials && m_dwNumMaterials) {
    for (DWORD i = 0; i < m_dwNumMaterials; ++i) {
      const HRESULT hr = m_pLocalMesh->DrawSubset(i);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  // These getters add references, which are released after drawing.
  m_pLocalMesh->GetVertexBuffer(&vb);
  m_pLocalMesh->GetIndexBuffer(&ib);
  // The stride of the mesh's own format: 32 bytes once the format is set for drawing, and never
  // a stride that reads past the end of a mesh still in its imported format.
  HRESULT hr = pDevice->SetStreamSource(0, vb, D3DXGetFVFVertexSize(m_pLocalMesh->GetFVF()));
  if (SUCCEEDED(hr)) hr = pDevice->SetIndices(ib, 0);
  if (SUCCEEDED(hr))
    hr = pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_pLocalMesh->GetNumVertices(), 0,
                                       m_pLocalMesh->GetNumFaces());
  ReleaseAndNull(vb);
  ReleaseAndNull(ib);
  return hr;
}

HRESULT CImportMesh::Destroy() {
  ReleaseAndNull(m_pLocalMesh);
  if (m_pTextures) {
    // Textures are released using m_dwNumMaterials, which is why the count is reset only at the
    // end.
    for (DWORD i = 0; i < m_dwNumMaterials; ++i) ReleaseAndNull(m_pTextures[i]);
    delete[] m_pTextures;
    m_pTextures = nullptr;
  }
  delete[] m_pMaterials;
  m_pMaterials = nullptr;
  ReleaseAndNull(m_pSysMemMesh);
  m_dwNumMaterials = 0;
  return S_OK;
}
