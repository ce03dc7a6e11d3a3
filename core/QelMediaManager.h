// Owner of the media slot managers and the font caches. So far it holds the managers and passes
// the engine's device steps and idle call; the managers' slots and loading come with the media
// issue.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CQelTextureManager;
class CQelFontManager;
class CQelMovieManager;
class CQelFlashManager;
class CQel3DModelManager;

class CQelMediaManager {
 public:
  explicit CQelMediaManager(HWND ownerWindow);
  virtual ~CQelMediaManager();
  CQelMediaManager(const CQelMediaManager&) = delete;
  CQelMediaManager& operator=(const CQelMediaManager&) = delete;

  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);
  void OnIdle();

  CQelTextureManager* m_pTextureManager = nullptr;
  CQelFontManager* m_pFontManager = nullptr;
  CQelMovieManager* m_pMovieManager = nullptr;
  CQelFlashManager* m_pFlashManager = nullptr;
  CQel3DModelManager* m_p3DModelManager = nullptr;

 private:
  HWND m_hOwnerWindow = nullptr;
};
