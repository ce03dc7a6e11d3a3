/*
 * Makes the vertex buffer of CDX8Vertex with patch usage and FVF 0. Draws through the stored patch
 * info and handle, and clears the handle once the device has deleted it.
 */
#include "DX8Patch.h"

CDX8Patch::CDX8Patch() = default;
CDX8Patch::~CDX8Patch() = default;

HRESULT CDX8Patch::CreateVertexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, D3DPOOL pool) {
  return MakeVertexBuffer(pDevice, bytes, usage | D3DUSAGE_RTPATCHES, 0, pool);
}

HRESULT CDX8Patch::DrawRectPatch(IDirect3DDevice8* pDevice, const float* pNumSegs) {
  return pDevice->DrawRectPatch(m_dwPatchHandle, pNumSegs, &m_PatchInfo);
}

HRESULT CDX8Patch::DeletePatch(IDirect3DDevice8* pDevice) {
  if (m_dwPatchHandle == 0) return 0;
  const HRESULT hr = pDevice->DeletePatch(m_dwPatchHandle);
  // A deleted handle must not be deleted again.
  if (SUCCEEDED(hr)) m_dwPatchHandle = 0;
  return hr;
}
