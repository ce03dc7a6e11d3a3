// A shape written into the engine's dynamic vertex and index buffers for this frame's draw.
#pragma once

#include "win/types.h"

class CDX8w52PrimObject;
class CQelRenderEngine;
class DX8DynamicVB;
class DX8DynamicIB;

// Takes room for the shape's vertices (stride bytes each, at byte vertexOffset) and then for its
// indices (from startIndex), and generates the shape of the vertex kind into it. False, with
// neither buffer left locked, when either has no room this frame.
bool GenerateIntoDynamicBuffers(CDX8w52PrimObject& shape, DX8DynamicVB* vb, DX8DynamicIB* ib, DWORD stride, int kind,
                                DWORD& vertexOffset, DWORD& startIndex);

// The engine's dynamic vertex buffer of the stride and its shared index buffer; both null
// without an engine or its buffer manager.
void QueryDynamicBuffers(const CQelRenderEngine* engine, DWORD stride, DX8DynamicVB*& vb, DX8DynamicIB*& ib);
