/*
 * Keeps a name-keyed map of owned CQelShaderClass objects, each holding a device shader handle and
 * its kind. Registration refuses names already present, and queries copy the handle out.
 * InvalidateDeviceObjects deletes the shaders on the device when given one and then frees every
 * entry, which the destructor also does without touching any device.
 */
#include "QelShaderManager.h"

#include "QelShaderClass.h"

CQelShaderManager::CQelShaderManager() = default;

// Only the entries: the device may already be gone when the engine is deleted.
CQelShaderManager::~CQelShaderManager() { FreeEntries(); }

HRESULT CQelShaderManager::Register(const char* name, DWORD handle, bool vertexShader) {
  if (!name) return E_FAIL;
  void* found = nullptr;
  // A duplicate name keeps the first registration and its handle.
  if (m_mapShader.Lookup(name, found)) return E_FAIL;
  m_mapShader.SetAt(name, new CQelShaderClass(vertexShader, handle));
  return S_OK;
}

HRESULT CQelShaderManager::RegisterVertexShaderHandle(const char* name, DWORD handle) {
  return Register(name, handle, true);
}

HRESULT CQelShaderManager::RegisterPixelShaderHandle(const char* name, DWORD handle) {
  return Register(name, handle, false);
}

HRESULT CQelShaderManager::QueryShaderHandle(const char* name, DWORD* handle) const {
  void* found = nullptr;
  // A null name fails the same way as an unknown one.
  if (!name || !m_mapShader.Lookup(name, found)) {
    if (handle) *handle = 0;
    return E_FAIL;
  }
  if (handle) *handle = static_cast<CQelShaderClass*>(found)->GetShaderHandle();
  return S_OK;
}

HRESULT CQelShaderManager::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  if (device)
    for (auto [name, value] : m_mapShader) {
      const auto* shader = static_cast<const CQelShaderClass*>(value);
      if (shader->IsVertexShader())
        device->DeleteVertexShader(shader->GetShaderHandle());
      else
        device->DeletePixelShader(shader->GetShaderHandle());
    }
  FreeEntries();
  // Returns 0 whatever the device calls report, and the map is empty afterwards even with a null
  // device.
  return 0;
}

void CQelShaderManager::FreeEntries() {
  for (auto [name, value] : m_mapShader) delete static_cast<CQelShaderClass*>(value);
  m_mapShader.RemoveAll();
}
