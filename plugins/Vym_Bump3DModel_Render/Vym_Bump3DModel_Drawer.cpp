/*
 * Draws one mesh per pos from the engine's dynamic buffers. Render locks room for the mesh's
 * vertices and indices, lets the mesh write its bump vertices and indices, unlocks both and issues
 * the ranged draws. The owning layer sets the buffers on restore and the mesh before each Render.
 */
#include "Vym_Bump3DModel_Drawer.h"

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8w52PrimObj_Mesh.h"
#include "ModelMeshDraw.h"

CVym_Bump3DModel_Drawer::~CVym_Bump3DModel_Drawer() = default;

HRESULT CVym_Bump3DModel_Drawer::RestoreDeviceObjects(IDirect3DDevice8*) {
  m_pMesh[0] = m_pMesh[1] = nullptr;
  return 0;
}

HRESULT CVym_Bump3DModel_Drawer::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CVym_Bump3DModel_Drawer::Render(int pos, IDirect3DDevice8* device, float, float) {
  CDX8w52PrimObj_Mesh* mesh = m_pMesh[pos & 1];
  if (!device || !mesh || !m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB || !m_pDynamicIB->m_pIB) return 0;
  m_dwVertexNum = mesh->GetNumVertices();
  m_dwIndexNum = mesh->GetNumIndices();
  if (m_dwVertexNum == 0 || m_dwIndexNum < 3) return 0;
  // A model larger than the buffers is skipped this frame, with nothing left locked.
  void* vertices = m_pDynamicVB->Lock(m_dwVertexNum * kStride, m_dwVertexOffset);
  if (!vertices) return 0;
  WORD* indices = m_pDynamicIB->Lock(m_dwIndexNum, m_dwIndexOffset);
  if (!indices) {
    m_pDynamicVB->Unlock();
    return 0;
  }
  mesh->GenerateBump(vertices, indices);
  m_pDynamicIB->Unlock();
  m_pDynamicVB->Unlock();
  // The vertex offset is in bytes: 112 bytes at stride 56 makes base vertex 2.
  device->SetIndices(m_pDynamicIB->m_pIB, m_dwVertexOffset / kStride);
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  if (!mesh->IsCull()) device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  modeldraw::DrawRanges(device, *mesh, m_dwVertexNum, m_dwIndexOffset, m_dwIndexNum);
  // Culling goes back to counter-clockwise after every draw, whether or not it was turned off.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return 0;
}
