// The media manager's font caches: equal font descriptions share one object, and every font goes
// with the device objects. D3DX fonts are keyed "%s%d%d" (face, height, weight), texture fonts
// "%s-%d-%d-%d" (face, pixel height, texture width, texture height); keys are case-sensitive.
//
// The fonts themselves are made and freed by a Factory: by default D3DX fonts over GDI fonts and
// the toolkit's texture fonts; tests put in their own.
#pragma once

#include <memory>

#include "mfc/cmapstringtoptr.h"
#include "mfc/cstring.h"
#include "win/types.h"

struct IDirect3DDevice8;
struct ID3DXFont;
class CDX8AdvancedFont;

class CQelFontManager {
 public:
  class Factory {
   public:
    virtual ~Factory() = default;
    // CreateFontA (height, 0, 0, 0, weight, no italic, underline or strike-out, DEFAULT_CHARSET,
    // OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face) made
    // into a D3DX font; null when it cannot be made.
    virtual ID3DXFont* CreateD3DXFont(IDirect3DDevice8* device, const char* face, int height, int weight) = 0;
    virtual void ReleaseD3DXFont(ID3DXFont* font) = 0;
    // A new CDX8AdvancedFont (face, height) whose InitDeviceObjects (device, width, height, "")
    // succeeded; null (the font already deleted) when it did not.
    virtual CDX8AdvancedFont* CreateAdvancedFont(IDirect3DDevice8* device, const char* face, int height,
                                                 unsigned long textureWidth, unsigned long textureHeight) = 0;
    // DeleteDeviceObjects of the font, then delete it.
    virtual void DeleteAdvancedFont(IDirect3DDevice8* device, CDX8AdvancedFont* font) = 0;
  };

  CQelFontManager();
  virtual ~CQelFontManager();
  CQelFontManager(const CQelFontManager&) = delete;
  CQelFontManager& operator=(const CQelFontManager&) = delete;

  void SetFactory(std::unique_ptr<Factory> factory) { m_pFactory = std::move(factory); }

  // The cached font of the key, else a new one, stored even when null. Always 0.
  HRESULT QueryFont(IDirect3DDevice8* device, const char* face, int height, int weight, ID3DXFont*& font);
  // The cached texture font of the key, else a new one; E_FAIL, null and nothing stored when it
  // cannot be made.
  HRESULT QueryAdvancedFont(IDirect3DDevice8* device, const char* face, int height, unsigned long textureWidth,
                            unsigned long textureHeight, CDX8AdvancedFont*& font);
  // Frees every font of both caches and empties them. Returns 0.
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);

  int GetFontCount() const { return m_mapFont.GetCount(); }
  int GetAdvancedFontCount() const { return m_mapAdvancedFont.GetCount(); }

 private:
  CMapStringToPtr m_mapFont{10};
  CMapStringToPtr m_mapAdvancedFont{10};
  std::unique_ptr<Factory> m_pFactory;
};
