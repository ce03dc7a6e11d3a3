// The steps both model layers take alike: their own vertex shaders over the model's position,
// normal and texture coordinate, the engine's buffers for 56-byte vertices, and feeding a Qmx
// model through them range by range.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8w52PrimObj_Mesh;
class CQelRenderBase;
class DX8DynamicVB;
class DX8DynamicIB;

namespace modeldraw {

constexpr UINT kStride = 56;  // the bump layout the models are kept in

// The registered shader of that name, else one made from the "RT_SHADER" resource of the
// library `module` over registers 0-2 of stream 0 (position, normal, texture coordinate) and
// registered; the first failure is returned.
HRESULT QueryOrCreateShader(CQelRenderBase* layer, IDirect3DDevice8* device, const char* module, const char* name,
                            DWORD resource, DWORD* handle);

// The engine's dynamic vertex buffer for 56-byte vertices and its index buffer; null without them.
void TakeEngineBuffers(const CQelRenderBase* layer, DX8DynamicVB*& vb, DX8DynamicIB*& ib);

// Writes the mesh as 56-byte vertices and its 16-bit indices, sets them as stream 0 and the
// index buffer with the base vertex at the locked offset. False, with nothing left locked or
// bound, when the buffers are missing or cannot take the model this frame.
bool WriteMesh(IDirect3DDevice8* device, CDX8w52PrimObj_Mesh* mesh, DX8DynamicVB* vb, DX8DynamicIB* ib,
               DWORD& startIndex);

// One indexed triangle-list draw per attribute range (its vertices, start index + 3 x its first
// face, its faces), or one draw of all indices when the model has no ranges.
void DrawRanges(IDirect3DDevice8* device, const CDX8w52PrimObj_Mesh& mesh, DWORD vertexCount, DWORD startIndex,
                DWORD indexCount);

}  // namespace modeldraw
