// One string rendered into its own texture, white with the glyph coverage as alpha, for a
// layer to draw as a textured quad.
#pragma once

#include <string>

#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8AdvancedFont {
 public:
  CDX8AdvancedFont(const char* faceName, DWORD height);
  virtual ~CDX8AdvancedFont();
  CDX8AdvancedFont(const CDX8AdvancedFont&) = delete;
  CDX8AdvancedFont& operator=(const CDX8AdvancedFont&) = delete;

  // The face name is cut to 79 bytes.
  void SetFont(const char* faceName, DWORD height);
  // A width above the device's widest texture is narrowed to it (and the width scale records
  // by how much); then the text is drawn.
  HRESULT InitDeviceObjects(IDirect3DDevice8* pDevice, DWORD textureWidth, DWORD textureHeight, const char* text);
  // Draws the text (UTF-8) into the texture; the text the texture already holds is not drawn
  // again. E_FAIL without a texture or a font.
  HRESULT RenderTexture(const char* text);
  HRESULT DeleteDeviceObjects();

  IDirect3DTexture8* GetTexture() const { return m_pTexture; }
  DWORD GetFontHeight() const { return m_dwFontHeight; }

  char m_szFace[80] = {};
  DWORD m_dwFontHeight = 0;
  IDirect3DDevice8* m_pDevice = nullptr;
  IDirect3DTexture8* m_pTexture = nullptr;
  DWORD m_dwTexWidth = 0;
  DWORD m_dwTexHeight = 0;
  float m_fWidthScale = 1.0f;
  SIZE m_TextSize{};
  float m_fUsedWidth = 0.0f;

 private:
  // The text the texture holds, valid while m_bDrawn is set.
  std::string m_strDrawn;
  bool m_bDrawn = false;
};
