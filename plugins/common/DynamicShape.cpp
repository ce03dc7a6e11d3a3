/*
 * Writes a toolkit shape into the engine's dynamic vertex and index buffers, and fetches those
 * buffers for a stride. Callers draw from the offsets the two locks report.
 */
#include "DynamicShape.h"

#include "DX8DynamicIB.h"
#include "DX8DynamicVertexIndexManager.h"
#include "DX8DynamicVB.h"
#include "DX8w52PrimObject.h"
#include "QelRenderEngine.h"

bool GenerateIntoDynamicBuffers(CDX8w52PrimObject& shape, DX8DynamicVB* vb, DX8DynamicIB* ib, DWORD stride, int kind,
                                DWORD& vertexOffset, DWORD& startIndex) {
  void* vertices = vb->Lock(shape.GetNumVertices() * stride, vertexOffset);
  if (!vertices) return false;
  // the index room is only taken once the vertices have theirs
  WORD* indices = ib->Lock(shape.GetNumIndices(), startIndex);
  if (!indices) {
    vb->Unlock();
    return false;
  }
  shape.Generate(vertices, indices, static_cast<int>(stride), kind);
  // The buffers are unlocked in the reverse order of their locks, so neither stays locked after a
  // success.
  ib->Unlock();
  vb->Unlock();
  return true;
}

void QueryDynamicBuffers(const CQelRenderEngine* engine, DWORD stride, DX8DynamicVB*& vb, DX8DynamicIB*& ib) {
  CDX8DynamicVertexIndexManager* buffers = engine ? engine->GetDynamicVIManager() : nullptr;
  // Without an engine or manager, both outputs are set to null rather than left untouched.
  vb = buffers ? buffers->QueryDynamicVB(stride) : nullptr;
  ib = buffers ? buffers->m_pIB : nullptr;
}
