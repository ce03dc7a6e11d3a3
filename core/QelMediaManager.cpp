/*
 * Creates the five media managers together and routes the engine's device steps, idle call and
 * slot removals to them. The constructor builds all five before the owner window reaches the Flash
 * manager, and the destructor deletes them. Device steps stop at the first failing manager and
 * turn any success into 0.
 */
#include "QelMediaManager.h"

#include "Qel3DModelManager.h"
#include "QelFlashManager.h"
#include "QelFontManager.h"
#include "QelMovieManager.h"
#include "QelTextureManager.h"

// All five managers exist before SetOwnerWindow runs, because it reaches into the Flash manager;
// the default window passes null to it.
CQelMediaManager::CQelMediaManager(HWND ownerWindow) {
  m_pTextureManager = new CQelTextureManager;
  m_pFontManager = new CQelFontManager;
  m_pMovieManager = new CQelMovieManager;
  m_pFlashManager = new CQelFlashManager;
  m_p3DModelManager = new CQel3DModelManager;
  SetOwnerWindow(ownerWindow);
}

CQelMediaManager::~CQelMediaManager() {
  delete m_pTextureManager;
  m_pTextureManager = nullptr;
  delete m_pFontManager;
  m_pFontManager = nullptr;
  delete m_pMovieManager;
  m_pMovieManager = nullptr;
  delete m_pFlashManager;
  m_pFlashManager = nullptr;
  delete m_p3DModelManager;
  m_p3DModelManager = nullptr;
}

void CQelMediaManager::SetOwnerWindow(HWND ownerWindow) { m_pFlashManager->SetOwnerWindow(ownerWindow); }

HRESULT CQelMediaManager::InitDeviceObjects(IDirect3DDevice8* device) {
  const HRESULT hr = m_pTextureManager->InitDeviceObjects(device);
  // Only a failure passes through; any success code, S_FALSE included, becomes 0.
  return FAILED(hr) ? hr : 0;
}

HRESULT CQelMediaManager::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CQelMediaManager::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  const HRESULT hr = m_pTextureManager->InvalidateDeviceObjects(device);
  // A texture failure returns before the 3D models are removed.
  if (FAILED(hr)) return hr;
  m_p3DModelManager->RemoveAll();
  return 0;
}

HRESULT CQelMediaManager::DeleteDeviceObjects(IDirect3DDevice8* device) {
  // Pictures are freed before the texture step; movies and Flash players go only when both the
  // texture and font steps succeed.
  m_pTextureManager->FreeDIB();
  HRESULT hr = m_pTextureManager->DeleteDeviceObjects(device);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = m_pFontManager->DeleteDeviceObjects(device))) return hr;
  m_pMovieManager->RemoveAll();
  m_pFlashManager->RemoveAll();
  return 0;
}

void CQelMediaManager::OnIdle() { m_pFlashManager->OnIdle(); }

HRESULT CQelMediaManager::RemoveSlot(int category, int slot) {
  switch (category) {
    case 0: return m_pMovieManager->RemoveMovie(slot);
    case 1: return m_p3DModelManager->Remove3DModel(slot);
    case 2: return m_pFlashManager->RemoveMovie(slot);
    case 3: return m_pFlashManager->RemoveTextSWF(slot);
    case 4:
      // Slots at or above kFirstLiveSlot are the live textures; they are refused with E_FAIL
      // before reaching the texture manager.
      return slot < CQelTextureManager::kFirstLiveSlot ? m_pTextureManager->RemoveTexture(slot) : E_FAIL;
    case 5: return m_pTextureManager->RemoveCube(slot);
    case 6: return m_pTextureManager->RemoveBump(slot);
    case 7: return m_pTextureManager->RemoveDIB(slot);
    default: return E_FAIL;
  }
}
