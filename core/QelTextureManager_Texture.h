// One slot of the texture manager: a loaded texture (or, for cube slots, a cube texture), or a
// binding to one of the engine's communication values that carries a live texture per pos.
#pragma once

#include "d3d8/d3d8.h"

class CQel_PlugInCommValue;

class CQelTextureManager_Texture {
 public:
  // Pool value of a slot bound to a communication value.
  static constexpr int kCommunicationPool = 2;

  CQelTextureManager_Texture(int pool, IDirect3DBaseTexture8* texture, int cube = 0,
                             CQel_PlugInCommValue* value = nullptr)
      : m_iPool(pool), m_pTexture(texture), m_iCube(cube), m_pCommValue(value) {}
  // The texture is not released here: the manager releases it before deleting the entry.
  virtual ~CQelTextureManager_Texture();
  CQelTextureManager_Texture(const CQelTextureManager_Texture&) = delete;
  CQelTextureManager_Texture& operator=(const CQelTextureManager_Texture&) = delete;

  int m_iPool;
  IDirect3DBaseTexture8* m_pTexture;
  int m_iCube;
  CQel_PlugInCommValue* m_pCommValue;
};
