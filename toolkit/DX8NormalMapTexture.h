// A normal map computed from a height map, in whichever signed format the device takes.
#pragma once

#include "DX8BaseTexture.h"

class CDX8NormalMapTexture : public CDX8BaseTexture {
 public:
  CDX8NormalMapTexture();
  ~CDX8NormalMapTexture() override;
  CDX8NormalMapTexture(const CDX8NormalMapTexture&) = delete;
  CDX8NormalMapTexture& operator=(const CDX8NormalMapTexture&) = delete;

  // Loads the height map (its blue channel) and converts it to "NVHS" when the device can
  // make that, else to Q8W8V8U8; E_FAIL when it can make neither.
  virtual HRESULT CreateTextures(IDirect3DDevice8* pDevice, const char* heightMapPath);

  // The normal map of a height map texture (A8R8G8B8, level 0) in format (Q8W8V8U8 or "NVHS").
  static HRESULT ConvertHeightMap(IDirect3DDevice8* pDevice, IDirect3DTexture8* pHeight, D3DFORMAT format,
                                  IDirect3DTexture8** ppOut);

  IDirect3DTexture8* GetTexture() const { return m_pTexture; }

  IDirect3DTexture8* m_pTexture = nullptr;
};
