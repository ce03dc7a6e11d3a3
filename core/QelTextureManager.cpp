/*
 * Keeps four arrays of 25 owned slots: textures, bump maps and cube maps as
 * CQelTextureManager_Texture entries that each hold one texture reference, and system-memory
 * pictures as CQelTextureManager_DIB. Each register and remove call checks the slot, then goes
 * through Store or a plain delete, so a filled slot gives up its old entry before taking a new
 * one. Queries hand out the stored pointers without adding references. Pictures reach the device
 * only through RenderFromDIB, which needs the shared texture that InitDeviceObjects creates.
 * InvalidateDeviceObjects and DeleteDeviceObjects drop device-bound entries, and the destructor
 * runs both and then frees the pictures.
 */
#include "QelTextureManager.h"

#include <algorithm>
#include <cstring>

#include "QelRenderEngine.h"
#include "QelTextureManager_DIB.h"
#include "QelTextureManager_Texture.h"
#include "Qel_PlugInCommValue.h"
#include "d3dx/texture.h"
#include "win/module.h"

// Starts on, so a full mip chain is built unless the setting is changed before the first load.
bool CQelTextureManager::m_fMakeMipmap = true;

CQelTextureManager::CQelTextureManager() = default;

CQelTextureManager::~CQelTextureManager() {
  // Invalidate and then Delete empty every texture, bump and cube slot and release the picture
  // texture; FreeDIB then frees the pixels, which Delete leaves alone.
  InvalidateDeviceObjects(nullptr);
  DeleteDeviceObjects(nullptr);
  FreeDIB();
}

// The slot is taken by reference so it can be nulled here; freeing an already empty slot does
// nothing.
void CQelTextureManager::FreeEntry(CQelTextureManager_Texture*& entry) {
  if (!entry) return;
  if (entry->m_pTexture) entry->m_pTexture->Release();
  delete entry;
  entry = nullptr;
}

// Always returns 0. A null entry just empties the place, which is how the Remove calls work.
HRESULT CQelTextureManager::Store(CQelTextureManager_Texture*& place, CQelTextureManager_Texture* entry) {
  FreeEntry(place);
  place = entry;
  return 0;
}

HRESULT CQelTextureManager::RegisterTexture(int slot, D3DPOOL pool, IDirect3DTexture8* texture) {
  if (!IsSlot(slot)) return E_FAIL;
  return Store(m_pTextures[slot], new CQelTextureManager_Texture(pool, texture));
}

HRESULT CQelTextureManager::RegisterTexture(int slot, CQel_PlugInCommValue* value) {
  if (!IsSlot(slot)) return E_FAIL;
  // This entry has no texture of its own: it holds only the value, under the communication pool,
  // so InvalidateDeviceObjects drops it too.
  return Store(m_pTextures[slot],
               new CQelTextureManager_Texture(CQelTextureManager_Texture::kCommunicationPool, nullptr, 0, value));
}

HRESULT CQelTextureManager::RegisterBump(int slot, IDirect3DTexture8* texture) {
  if (!IsSlot(slot)) return E_FAIL;
  return Store(m_pBumps[slot], new CQelTextureManager_Texture(D3DPOOL_MANAGED, texture));
}

HRESULT CQelTextureManager::RegisterCube(int slot, IDirect3DCubeTexture8* texture) {
  if (!IsSlot(slot)) return E_FAIL;
  return Store(m_pCubes[slot], new CQelTextureManager_Texture(D3DPOOL_MANAGED, texture, 1));
}

HRESULT CQelTextureManager::RegisterDIB(int slot, unsigned long width, unsigned long height, void* pixels) {
  if (!IsSlot(slot)) return E_FAIL;
  // Deleting the old picture frees its pixels as well, so the caller must stop using them once the
  // slot is replaced.
  delete m_pPictures[slot];
  m_pPictures[slot] = new CQelTextureManager_DIB(width, height, pixels);
  return 0;
}

HRESULT CQelTextureManager::RemoveTexture(int slot) { return IsSlot(slot) ? Store(m_pTextures[slot], nullptr) : E_FAIL; }

HRESULT CQelTextureManager::RemoveBump(int slot) { return IsSlot(slot) ? Store(m_pBumps[slot], nullptr) : E_FAIL; }

HRESULT CQelTextureManager::RemoveCube(int slot) { return IsSlot(slot) ? Store(m_pCubes[slot], nullptr) : E_FAIL; }

HRESULT CQelTextureManager::RemoveDIB(int slot) {
  if (!IsSlot(slot)) return E_FAIL;
  delete m_pPictures[slot];
  m_pPictures[slot] = nullptr;
  return 0;
}

HRESULT CQelTextureManager::QueryTexture(int slot, IDirect3DTexture8*& texture, int pos) {
  texture = nullptr;
  if (!IsSlot(slot) || !m_pTextures[slot]) return 0;
  const CQelTextureManager_Texture* entry = m_pTextures[slot];
  // Below slot 23 the value is ignored. A communication value registered at slot 5 gives null,
  // because its entry holds no texture.
  if (slot >= kFirstLiveSlot && entry->m_pCommValue) {
    // the engine's values carry texture handles, which only the engine turns into textures
    CQelRenderEngine* engine = entry->m_pCommValue->GetRenderEngine();
    texture = engine ? engine->CommDataToTexture(entry->m_pCommValue->GetData(pos)) : nullptr;
    return 0;
  }
  // Texture slots hold 2D textures, so the base pointer is cast down without a check.
  texture = static_cast<IDirect3DTexture8*>(entry->m_pTexture);
  return 0;
}

HRESULT CQelTextureManager::QueryBump(int slot, IDirect3DTexture8*& texture) {
  texture = IsSlot(slot) && m_pBumps[slot] ? static_cast<IDirect3DTexture8*>(m_pBumps[slot]->m_pTexture) : nullptr;
  return 0;
}

HRESULT CQelTextureManager::QueryCube(int slot, IDirect3DCubeTexture8*& texture) {
  texture =
      IsSlot(slot) && m_pCubes[slot] ? static_cast<IDirect3DCubeTexture8*>(m_pCubes[slot]->m_pTexture) : nullptr;
  return 0;
}

HRESULT CQelTextureManager::RenderFromDIB(int slot, IDirect3DTexture8*& texture, unsigned long& width,
                                          unsigned long& height, bool) {
  texture = nullptr;
  if (!IsSlot(slot) || !m_pPictures[slot]) return 0;
  const CQelTextureManager_DIB* picture = m_pPictures[slot];
  // The size is reported even when the shared texture is missing or cannot be locked; in that case
  // texture stays null.
  width = picture->m_ulWidth;
  height = picture->m_ulHeight;
  if (!m_pPictureTexture) return 0;
  D3DLOCKED_RECT locked{};
  if (FAILED(m_pPictureTexture->LockRect(0, &locked, nullptr, 0))) return 0;  // nothing written, nothing to draw
  auto* bits = static_cast<BYTE*>(locked.pBits);
  // The whole texture is cleared first, so nothing from a larger earlier picture is left around
  // the new one.
  std::memset(bits, 0, static_cast<std::size_t>(locked.Pitch) * m_PictureDesc.Height);
  // a picture larger than the texture is cut, never written past it
  const int w = static_cast<int>(std::min<unsigned long>(width, m_PictureDesc.Width));
  const int h = static_cast<int>(std::min<unsigned long>(height, m_PictureDesc.Height));
  // Source rows keep the picture's full width as their stride. A 300 x 200 picture gives w 256 and
  // h 200, and each row is read 1200 bytes after the last, with its last 44 pixels skipped.
  CopyDIB32ToSurface(bits, locked.Pitch, m_PictureDesc.Format, static_cast<const BYTE*>(picture->m_pPixels), width,
                     w, h);
  m_pPictureTexture->UnlockRect(0);
  texture = m_pPictureTexture;
  return 0;
}

void CQelTextureManager::CopyDIB32ToSurface(BYTE* bits, int pitch, D3DFORMAT format, const BYTE* source,
                                            unsigned long sourceWidth, int width, int height) {
  if (!bits || !source || width <= 0 || height <= 0) return;
  // Any format other than R5G6B5 and A1R5G5B5 falls back to the A8R8G8B8 converter;
  // InitDeviceObjects refuses all other formats.
  void (*convert)(BYTE*, int, const BYTE*, int, int) = CQelRenderEngine::CopyDIB32_to_A8R8G8B8;
  if (format == D3DFMT_R5G6B5) convert = CQelRenderEngine::CopyDIB32_to_R5G6B5;
  if (format == D3DFMT_A1R5G5B5) convert = CQelRenderEngine::CopyDIB32_to_A1R5G5B5;
  // row by row: the converters read rows of width pixels, the picture's rows may be longer
  for (int y = 0; y < height; ++y)
    convert(bits + static_cast<std::ptrdiff_t>(y) * pitch, pitch, source + static_cast<std::size_t>(y) * sourceWidth * 4,
            width, 1);
}

void CQelTextureManager::FreeDIB() {
  for (auto*& picture : m_pPictures) {
    delete picture;
    picture = nullptr;
  }
}

HRESULT CQelTextureManager::InitDeviceObjects(IDirect3DDevice8* device) {
  if (!device) return E_FAIL;
  if (m_pPictureTexture) {
    m_pPictureTexture->Release();
    m_pPictureTexture = nullptr;
  }
  HRESULT hr = device->CreateTexture(kPictureTextureSize, kPictureTextureSize, 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, &m_pPictureTexture);
  if (FAILED(hr)) return hr;
  // m_PictureDesc supplies the size and format that RenderFromDIB clips against and converts to.
  if (FAILED(hr = m_pPictureTexture->GetLevelDesc(0, &m_PictureDesc))) return hr;
  if (m_PictureDesc.Format != D3DFMT_A8R8G8B8 && m_PictureDesc.Format != D3DFMT_R5G6B5 &&
      m_PictureDesc.Format != D3DFMT_A1R5G5B5)
    return E_FAIL;
  return 0;
}

HRESULT CQelTextureManager::InvalidateDeviceObjects(IDirect3DDevice8*) {
  // Default-pool textures are dropped so the device can be reset, and communication bindings go
  // with them. Managed entries and every bump and cube slot stay.
  for (auto*& entry : m_pTextures)
    if (entry && (entry->m_iPool == D3DPOOL_DEFAULT || entry->m_iPool == CQelTextureManager_Texture::kCommunicationPool))
      FreeEntry(entry);
  return 0;
}

HRESULT CQelTextureManager::DeleteDeviceObjects(IDirect3DDevice8*) {
  // Pictures survive this call: they live in system memory, and only FreeDIB releases them.
  for (auto*& entry : m_pCubes) FreeEntry(entry);
  for (auto*& entry : m_pBumps) FreeEntry(entry);
  for (auto*& entry : m_pTextures) FreeEntry(entry);
  if (m_pPictureTexture) {
    m_pPictureTexture->Release();
    m_pPictureTexture = nullptr;
  }
  return 0;
}

HRESULT CQelTextureManager::LoadFromFile(IDirect3DDevice8* device, const char* path, IDirect3DTexture8*& texture,
                                         D3DPOOL pool) {
  texture = nullptr;
  // D3DX_DEFAULT as the level count asks for a full mip chain and 1 asks for the top level only;
  // width, height and format follow the file. Any success code is returned as 0.
  const HRESULT hr = D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  m_fMakeMipmap ? D3DX_DEFAULT : 1, 0, D3DFMT_UNKNOWN, pool,
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
  return FAILED(hr) ? hr : 0;
}

HRESULT CQelTextureManager::CubeMapLoadFromFile(IDirect3DDevice8* device, const char* path,
                                                IDirect3DCubeTexture8*& texture) {
  texture = nullptr;
  const HRESULT hr = D3DXCreateCubeTextureFromFileA(device, path, &texture);
  return FAILED(hr) ? hr : 0;
}

HRESULT CQelTextureManager::LoadFromBMPResource(IDirect3DDevice8* device, const char* moduleName,
                                                unsigned int resourceId, IDirect3DTexture8*& texture, D3DPOOL pool) {
  texture = nullptr;
  // a null handle would name the program itself: only a library that is loaded will do
  HMODULE module = moduleName ? GetModuleHandleA(moduleName) : nullptr;
  if (!module) return E_FAIL;
  const HRESULT hr = D3DXCreateTextureFromResourceExA(
      device, module, MAKEINTRESOURCEA(resourceId), D3DX_DEFAULT, D3DX_DEFAULT, m_fMakeMipmap ? D3DX_DEFAULT : 1, 0,
      D3DFMT_UNKNOWN, pool, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
  return FAILED(hr) ? hr : 0;
}
