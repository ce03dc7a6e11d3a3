/*
 * Keeps one cache per path in m_mapCache, with m_pCurrentCache pointing at the selected one. Every
 * other call forwards to the selected cache and returns 0, or null, when none is selected. Release
 * clears the selection, deletes every cache and empties the map.
 */
#include "w52DX8ShowGrabManager.h"

Cw52DX8ShowGrabManager::~Cw52DX8ShowGrabManager() { Release(); }

HRESULT Cw52DX8ShowGrabManager::LoadMediaFile(const char* path) {
  if (!path) return E_POINTER;
  void* found = nullptr;
  // For a path seen before, only the selection changes: the movie is not reloaded and keeps its
  // position and play state.
  if (m_mapCache.Lookup(path, found)) {
    m_pCurrentCache = static_cast<Cw52DX8ShowGrabManagerCache*>(found);
    return 0;
  }
  auto* cache = new Cw52DX8ShowGrabManagerCache;
  m_pCurrentCache = cache;
  const HRESULT hr = cache->LoadMediaFile(path, 0);
  // A failed load deletes the cache, selects nothing and stores no entry, so a later call for the
  // same path tries again.
  if (FAILED(hr)) {
    delete cache;
    m_pCurrentCache = nullptr;
    return hr;
  }
  m_mapCache[path] = cache;
  return 0;
}

HRESULT Cw52DX8ShowGrabManager::SetTimePosition(LONGLONG time) {
  return m_pCurrentCache ? m_pCurrentCache->SetTimePosition(time) : 0;
}

HRESULT Cw52DX8ShowGrabManager::SetSETimePosition(LONGLONG time) {
  return m_pCurrentCache ? m_pCurrentCache->SetSETimePosition(time) : 0;
}

HRESULT Cw52DX8ShowGrabManager::ForceRun() { return m_pCurrentCache ? m_pCurrentCache->ForceRun() : 0; }

HRESULT Cw52DX8ShowGrabManager::ChangeMediaControlState(PLAYSTATE state) {
  return m_pCurrentCache ? m_pCurrentCache->ChangeMediaControlState(state) : 0;
}

Cw52DX8ShowSimpleGrabInformation* Cw52DX8ShowGrabManager::GetGrabInformation() {
  return m_pCurrentCache ? m_pCurrentCache->GetGrabInformation() : nullptr;
}

HRESULT Cw52DX8ShowGrabManager::Release() {
  m_pCurrentCache = nullptr;
  for (auto [key, value] : m_mapCache) delete static_cast<Cw52DX8ShowGrabManagerCache*>(value);
  m_mapCache.RemoveAll();
  return 0;
}
