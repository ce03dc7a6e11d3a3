// Cw52DX8ShowGrabManager: one opened grabber per movie path, kept while the manager lives, so
// that switching back to a movie only selects its cache.
#pragma once

#include "mfc/cmapstringtoptr.h"
#include "w52DX8ShowGrabManagerCache.h"

class Cw52DX8ShowGrabManager {
 public:
  Cw52DX8ShowGrabManager() = default;
  virtual ~Cw52DX8ShowGrabManager();
  Cw52DX8ShowGrabManager(const Cw52DX8ShowGrabManager&) = delete;
  Cw52DX8ShowGrabManager& operator=(const Cw52DX8ShowGrabManager&) = delete;

  HRESULT LoadMediaFile(const char* path);
  HRESULT SetTimePosition(LONGLONG time);
  HRESULT SetSETimePosition(LONGLONG time);
  HRESULT ForceRun();
  HRESULT ChangeMediaControlState(PLAYSTATE state);
  Cw52DX8ShowSimpleGrabInformation* GetGrabInformation();
  Cw52DX8ShowGrabManagerCache* GetCurrentCache() const { return m_pCurrentCache; }
  bool IsEmpty() const { return !m_pCurrentCache || m_pCurrentCache->m_pMediaDet == nullptr; }
  HRESULT Release();

  Cw52DX8ShowGrabManagerCache* m_pCurrentCache = nullptr;
  CMapStringToPtr m_mapCache{10};
};
