#include "QelMediaManager.h"

#include "Qel3DModelManager.h"
#include "QelFlashManager.h"
#include "QelFontManager.h"
#include "QelMovieManager.h"
#include "QelTextureManager.h"

CQelMediaManager::CQelMediaManager(HWND ownerWindow) : m_hOwnerWindow(ownerWindow) {
  m_pTextureManager = new CQelTextureManager;
  m_pFontManager = new CQelFontManager;
  m_pMovieManager = new CQelMovieManager;
  m_pFlashManager = new CQelFlashManager;
  m_p3DModelManager = new CQel3DModelManager;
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

HRESULT CQelMediaManager::InitDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CQelMediaManager::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CQelMediaManager::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CQelMediaManager::DeleteDeviceObjects(IDirect3DDevice8* device) {
  return m_pFontManager ? m_pFontManager->DeleteDeviceObjects(device) : 0;
}
void CQelMediaManager::OnIdle() {}
