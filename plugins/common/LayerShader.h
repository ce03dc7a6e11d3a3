// A layer's own vertex shader, made once for every layer of the program: the one registered under
// its GUID text when another layer (or an earlier restore) made it, else one made from the
// library's "RT_SHADER" resource and registered.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CQelRenderBase;

// The handle goes to *handle. A failed creation or registration is returned as it is.
HRESULT QueryOrCreateVertexShader(CQelRenderBase* layer, IDirect3DDevice8* device, const char* module,
                                  const char* name, DWORD resource, const DWORD* declaration, DWORD* handle);

// The engine's shader registered under name: its handle goes to handle. A failed query leaves
// handle as it was and is returned as it is.
HRESULT QueryLayerShader(CQelRenderBase* layer, const char* name, DWORD& handle);
