// One string rendered into its own texture, white with the glyph coverage as alpha, for a
// layer to draw as a textured quad.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // Selects the texture that holds the text (UTF-8), drawing it first when no texture holds it:
  // the font keeps the last few texts drawn, each in its own texture, so that labels drawn in
  // turn through one font are not redrawn every time. GetTexture, m_TextSize and m_fUsedWidth
  // follow the selected text. E_FAIL without a texture or a font.
  HRESULT RenderTexture(const char* text);
  // Releases every texture the font holds.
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
  // One texture and the text drawn in it; drawn is false while it holds no whole text.
  struct Held {
    IDirect3DTexture8* texture = nullptr;
    std::string text;
    bool drawn = false;
    SIZE size{};
    float usedWidth = 0.0f;
    std::uint64_t lastUse = 0;
  };

  Held* Find(const char* text);
  // A texture for a new text: a new one while there is room, else the least recently used.
  Held& Vacant();
  HRESULT CreateLevel(IDirect3DTexture8** texture);
  void Select(Held& held);

  std::vector<Held> m_held;
  std::uint64_t m_dwUseClock = 0;
};
