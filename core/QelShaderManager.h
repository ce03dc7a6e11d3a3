// The engine's registry of shader handles by name (a GUID text in practice), so that a shader
// used by several layers exists once. Emptied, with every shader deleted, on device loss.
#pragma once

#include "d3d8/d3d8.h"
#include "mfc/cmapstringtoptr.h"
#include "win/types.h"

class CQelShaderManager {
 public:
  CQelShaderManager();
  virtual ~CQelShaderManager();
  CQelShaderManager(const CQelShaderManager&) = delete;
  CQelShaderManager& operator=(const CQelShaderManager&) = delete;

  // E_FAIL, changing nothing, when the name is taken.
  HRESULT RegisterVertexShaderHandle(const char* name, DWORD handle);
  HRESULT RegisterPixelShaderHandle(const char* name, DWORD handle);
  // E_FAIL with handle 0 when the name is not registered.
  HRESULT QueryShaderHandle(const char* name, DWORD* handle) const;
  int GetCount() const { return m_mapShader.GetCount(); }

  // Deletes every registered shader on the device and empties the registry.
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

 private:
  HRESULT Register(const char* name, DWORD handle, bool vertexShader);
  void FreeEntries();

  CMapStringToPtr m_mapShader{10};
};
