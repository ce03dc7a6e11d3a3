/*
 * Draws meshes from the shared dynamic buffers. QueryOrCreateShader gets the mesh vertex shader
 * with a fixed declaration, and TakeEngineBuffers fetches the buffers for kStride. WriteMesh
 * generates a mesh into them and binds the stream and indices, and DrawRanges then issues one draw
 * per attribute range, or a single one without a table.
 */
#include "ModelMeshDraw.h"

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8DynamicVertexIndexManager.h"
#include "DX8w52PrimObj_Mesh.h"
#include "DynamicShape.h"
#include "LayerShader.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"

namespace modeldraw {

namespace {
// Stream 0 holds two three-float registers and one two-float register in each vertex.
const DWORD kDeclaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(1, D3DVSDT_FLOAT3),
                              D3DVSD_REG(2, D3DVSDT_FLOAT2), D3DVSD_END()};
}  // namespace

HRESULT QueryOrCreateShader(CQelRenderBase* layer, IDirect3DDevice8* device, const char* module, const char* name,
                            DWORD resource, DWORD* handle) {
  return QueryOrCreateVertexShader(layer, device, module, name, resource, kDeclaration, handle);
}

void TakeEngineBuffers(const CQelRenderBase* layer, DX8DynamicVB*& vb, DX8DynamicIB*& ib) {
  CQelRenderEngine* engine = layer->GetRenderEngine();
  QueryDynamicBuffers(engine, kStride, vb, ib);
}

bool WriteMesh(IDirect3DDevice8* device, CDX8w52PrimObj_Mesh* mesh, DX8DynamicVB* vb, DX8DynamicIB* ib,
               DWORD& startIndex) {
  // startIndex is cleared first, so every false result leaves it at 0.
  startIndex = 0;
  if (!device || !mesh || !vb || !vb->m_pVB || !ib || !ib->m_pIB) return false;
  const DWORD vertices = mesh->GetNumVertices(), indices = mesh->GetNumIndices();
  // Fewer than three indices cannot make a triangle.
  if (vertices == 0 || indices < 3) return false;
  DWORD vertexOffset = 0;
  void* v = vb->Lock(vertices * kStride, vertexOffset);
  if (!v) return false;
  // The index room is locked only after the vertex lock succeeds, and the vertex lock is released
  // if it fails.
  WORD* i = ib->Lock(indices, startIndex);
  if (!i) {
    vb->Unlock();
    return false;
  }
  mesh->Generate(v, i, kStride, PRIMVERTEX_BUMP);
  ib->Unlock();
  vb->Unlock();
  device->SetStreamSource(0, vb->m_pVB, kStride);
  // The base vertex makes the mesh's zero-based indices address the locked range: for example, a
  // byte offset of 640 with a 32-byte stride gives base vertex 20.
  device->SetIndices(ib->m_pIB, vertexOffset / kStride);
  return true;
}

void DrawRanges(IDirect3DDevice8* device, const CDX8w52PrimObj_Mesh& mesh, DWORD vertexCount, DWORD startIndex,
                DWORD indexCount) {
  if (!mesh.m_pAttribTable || mesh.m_dwNumAttrib == 0) {
    // Without a table, one draw covers indexCount / 3 triangles.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, startIndex, indexCount / 3);
    return;
  }
  for (DWORD a = 0; a < mesh.m_dwNumAttrib; ++a) {
    const D3DXATTRIBUTERANGE& range = mesh.m_pAttribTable[a];
    if (range.FaceCount == 0) continue;
    // Each face takes three indices, so a range starts 3 x FaceStart past startIndex.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, range.VertexStart, range.VertexCount,
                                 startIndex + 3 * range.FaceStart, range.FaceCount);
  }
}

}  // namespace modeldraw
