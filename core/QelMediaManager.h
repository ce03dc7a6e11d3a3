// Owner of the engine's media slot managers: textures, font caches, movies, Flash movies and 3D
// models. The engine passes it its device steps and the UI thread's idle call.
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
  // The window is the parent of the Flash players' hidden windows.
  explicit CQelMediaManager(HWND ownerWindow = nullptr);
  virtual ~CQelMediaManager();
  CQelMediaManager(const CQelMediaManager&) = delete;
  CQelMediaManager& operator=(const CQelMediaManager&) = delete;

  void SetOwnerWindow(HWND ownerWindow);

  // The texture manager's step; its failure is returned.
  HRESULT InitDeviceObjects(IDirect3DDevice8* device);
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  // Default-pool and live textures go, and every 3D model (the program reloads them).
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  // Pictures, textures, fonts, movies and Flash players go.
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);
  // UI thread: the Flash players' pending frame requests.
  void OnIdle();
  // Empties one slot of a media category (a media value's sub-kind - 1: 0 movie, 1 3D model,
  // 2 Flash, 3 Flash text, 4 texture, 5 cube map, 6 bump map, 7 picture). E_FAIL for an
  // unknown category or slot, and for the live texture slots, which are never empty.
  HRESULT RemoveSlot(int category, int slot);

  CQelTextureManager* m_pTextureManager = nullptr;
  CQelFontManager* m_pFontManager = nullptr;
  CQelMovieManager* m_pMovieManager = nullptr;
  CQelFlashManager* m_pFlashManager = nullptr;
  CQel3DModelManager* m_p3DModelManager = nullptr;
};
