#include "QelFontManager.h"

#include <utility>

namespace {

// Until the libraries that build the fonts supply theirs: no font can be made.
class NoFontFactory : public CQelFontManager::Factory {
 public:
  ID3DXFont* CreateD3DXFont(IDirect3DDevice8*, const char*, int, int) override { return nullptr; }
  void ReleaseD3DXFont(ID3DXFont*) override {}
  CDX8AdvancedFont* CreateAdvancedFont(IDirect3DDevice8*, const char*, int, unsigned long, unsigned long) override {
    return nullptr;
  }
  void DeleteAdvancedFont(IDirect3DDevice8*, CDX8AdvancedFont*) override {}
};

}  // namespace

CQelFontManager::CQelFontManager() : m_pFactory(std::make_unique<NoFontFactory>()) {}

// The fonts were freed by DeleteDeviceObjects; only the maps' storage goes here.
CQelFontManager::~CQelFontManager() = default;

HRESULT CQelFontManager::QueryFont(IDirect3DDevice8* device, const char* face, int height, int weight,
                                   ID3DXFont*& font) {
  CString key;
  key.Format("%s%d%d", face ? face : "", height, weight);
  void* cached = nullptr;
  if (m_mapFont.Lookup(key, cached)) {
    font = static_cast<ID3DXFont*>(cached);
    return 0;
  }
  font = m_pFactory->CreateD3DXFont(device, face ? face : "", height, weight);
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
  if (!font) return E_FAIL;
  m_mapAdvancedFont.SetAt(key, font);
  return 0;
}

HRESULT CQelFontManager::DeleteDeviceObjects(IDirect3DDevice8* device) {
  for (auto [key, font] : m_mapFont)
    if (font) m_pFactory->ReleaseD3DXFont(static_cast<ID3DXFont*>(font));
  m_mapFont.RemoveAll();
  for (auto [key, font] : m_mapAdvancedFont) m_pFactory->DeleteAdvancedFont(device, static_cast<CDX8AdvancedFont*>(font));
  m_mapAdvancedFont.RemoveAll();
  return 0;
}
