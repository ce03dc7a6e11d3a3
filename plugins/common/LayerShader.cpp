/*
 * Finds vertex shaders the engine has registered by name. When the lookup fails, it creates one
 * from a resource and registers it under that name.
 */
#include "LayerShader.h"

#include "QelRenderBase.h"
#include "QelRenderEngine.h"

HRESULT QueryOrCreateVertexShader(CQelRenderBase* layer, IDirect3DDevice8* device, const char* module,
                                  const char* name, DWORD resource, const DWORD* declaration, DWORD* handle) {
  // A successful lookup skips creation and returns 0.
  if (SUCCEEDED(layer->QueryShaderHandle(name, handle))) return 0;
  HRESULT hr = CQelRenderEngine::CreateFromResource(device, module, resource, declaration, 0, true, handle);
  if (FAILED(hr)) return hr;
  hr = layer->RegisterVertexShaderHandle(name, *handle);
  return FAILED(hr) ? hr : 0;
}

HRESULT QueryLayerShader(CQelRenderBase* layer, const char* name, DWORD& handle) {
  DWORD queried = 0;
  const HRESULT hr = layer->QueryShaderHandle(name, &queried);
  if (hr < 0) return hr;
  handle = queried;
  // handle is written only when the query succeeds, and a positive code is passed on unchanged.
  return hr;
}
