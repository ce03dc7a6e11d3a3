/*
 * Caches fonts under a key made from their description and creates missing ones through a
 * replaceable factory; the default factory builds D3DX fonts over GDI fonts, plus texture fonts.
 * QueryFont and QueryAdvancedFont look the key up first and call the factory only on a miss.
 * DeleteDeviceObjects hands every cached font back to the factory and empties both maps, so the
 * next query creates a fresh font. The default factory remembers the GDI font under each D3DX
 * font, so releasing the D3DX font also deletes its GDI font.
 */
#include "QelFontManager.h"

#include <map>
#include <utility>

#include "DX8AdvancedFont.h"
#include "d3dx/font.h"
#include "win/gdi/gdi.h"

namespace {

// The fonts the engine hands to layers: D3DX fonts over GDI fonts, and the toolkit's texture font.
class DeviceFontFactory : public CQelFontManager::Factory {
 public:
  ~DeviceFontFactory() override {
    // Deletes the GDI font of each D3DX font that was never passed to ReleaseD3DXFont.
    for (auto& [font, gdi] : m_gdiFonts) DeleteObject(gdi);
  }

  ID3DXFont* CreateD3DXFont(IDirect3DDevice8* device, const char* face, int height, int weight) override {
    HFONT gdi = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
    if (!gdi) return nullptr;
    ID3DXFont* font = nullptr;
    // When no D3DX font comes back, nothing else would own the GDI font, so it is deleted before
    // null is returned.
    if (FAILED(D3DXCreateFont(device, gdi, &font)) || !font) {
      DeleteObject(gdi);
      return nullptr;
    }
    m_gdiFonts[font] = gdi;  // the D3DX font draws with the GDI font for its whole life
    return font;
  }

  void ReleaseD3DXFont(ID3DXFont* font) override {
    font->Release();
    auto it = m_gdiFonts.find(font);
    // A font this factory did not make has no GDI font in the map; it is still released.
    if (it == m_gdiFonts.end()) return;
    DeleteObject(it->second);
    m_gdiFonts.erase(it);
  }

  CDX8AdvancedFont* CreateAdvancedFont(IDirect3DDevice8* device, const char* face, int height,
                                       unsigned long textureWidth, unsigned long textureHeight) override {
    if (!device) return nullptr;
    auto* font = new CDX8AdvancedFont(face, static_cast<DWORD>(height));
    // A font whose device objects fail to initialise is deleted at once, so the caller gets either
    // a usable font or null.
    if (FAILED(font->InitDeviceObjects(device, static_cast<DWORD>(textureWidth), static_cast<DWORD>(textureHeight), ""))) {
      delete font;
      return nullptr;
    }
    return font;
  }

  void DeleteAdvancedFont(IDirect3DDevice8*, CDX8AdvancedFont* font) override {
    font->DeleteDeviceObjects();
    delete font;
  }

 private:
  std::map<ID3DXFont*, HFONT> m_gdiFonts;
};

}  // namespace

CQelFontManager::CQelFontManager() : m_pFactory(std::make_unique<DeviceFontFactory>()) {}

// The fonts were freed by DeleteDeviceObjects; only the maps' storage goes here.
CQelFontManager::~CQelFontManager() = default;

HRESULT CQelFontManager::QueryFont(IDirect3DDevice8* device, const char* face, int height, int weight,
                                   ID3DXFont*& font) {
  CString key;
  // The parts are joined with no separator, e.g. face "Arial", height 12 and weight 400 give
  // "Arial12400".
  key.Format("%s%d%d", face ? face : "", height, weight);
  void* cached = nullptr;
  if (m_mapFont.Lookup(key, cached)) {
    font = static_cast<ID3DXFont*>(cached);
    return 0;
  }
  font = m_pFactory->CreateD3DXFont(device, face ? face : "", height, weight);
  // A null result is stored too, so that description is not tried again until DeleteDeviceObjects
  // clears the map; later lookups return null with 0.
  m_mapFont.SetAt(key, font);
  return 0;
}

HRESULT CQelFontManager::QueryAdvancedFont(IDirect3DDevice8* device, const char* face, int height,
                                           unsigned long textureWidth, unsigned long textureHeight,
                                           CDX8AdvancedFont*& font) {
  CString key;
  key.Format("%s-%d-%d-%d", face ? face : "", height, static_cast<int>(textureWidth), static_cast<int>(textureHeight));
  void* cached = nullptr;
  if (m_mapAdvancedFont.Lookup(key, cached)) {
    font = static_cast<CDX8AdvancedFont*>(cached);
    return 0;
  }
  font = m_pFactory->CreateAdvancedFont(device, face ? face : "", height, textureWidth, textureHeight);
  // Unlike QueryFont, a failure stores nothing, so the next query with this key tries again.
  if (!font) return E_FAIL;
  m_mapAdvancedFont.SetAt(key, font);
  return 0;
}

HRESULT CQelFontManager::DeleteDeviceObjects(IDirect3DDevice8* device) {
  // Skips the null entries QueryFont may have stored; every other font goes back to the factory,
  // which also deletes its GDI font.
  for (auto [key, font] : m_mapFont)
    if (font) m_pFactory->ReleaseD3DXFont(static_cast<ID3DXFont*>(font));
  m_mapFont.RemoveAll();
  for (auto [key, font] : m_mapAdvancedFont) m_pFactory->DeleteAdvancedFont(device, static_cast<CDX8AdvancedFont*>(font));
  m_mapAdvancedFont.RemoveAll();
  return 0;
}
