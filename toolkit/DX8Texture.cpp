/*
 * Holds one texture, made from a file, a bitmap resource, raw resource bytes, or as an empty
 * managed texture. Each creator first releases the texture held before and passes its D3DX result
 * to Take. Lock and Unlock map level 0 into m_LockedRect, which CopyVirticalLine uses to copy
 * texels in from another texture.
 */
#include "DX8Texture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "win/module.h"
#include "win/resource.h"

CDX8Texture::CDX8Texture() = default;
CDX8Texture::~CDX8Texture() { SafeRelease(m_pTexture); }

// On failure nothing is stored; on success the new texture is kept and passed to ReadLevel0.
HRESULT CDX8Texture::Take(HRESULT hr, IDirect3DTexture8* pTexture) {
  if (FAILED(hr)) return hr;
  m_pTexture = pTexture;
  ReadLevel0(m_pTexture);
  return hr;
}

HRESULT CDX8Texture::CreateFromFile(IDirect3DDevice8* pDevice, const char* path, D3DPOOL pool, D3DFORMAT format,
                                    UINT mipLevels) {
  SafeRelease(m_pTexture);
  IDirect3DTexture8* texture = nullptr;
  const HRESULT hr = D3DXCreateTextureFromFileExA(pDevice, path, D3DX_DEFAULT, D3DX_DEFAULT, mipLevels, 0, format,
                                                  pool, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
  return Take(hr, texture);
}

HRESULT CDX8Texture::CreateTexture(IDirect3DDevice8* pDevice, UINT width, UINT height, UINT mipLevels,
                                   D3DFORMAT format) {
  SafeRelease(m_pTexture);
  IDirect3DTexture8* texture = nullptr;
  // Always usage 0 in the managed pool.
  const HRESULT hr = D3DXCreateTexture(pDevice, width, height, mipLevels, 0, format, D3DPOOL_MANAGED, &texture);
  return Take(hr, texture);
}

HRESULT CDX8Texture::CreateFromBMPResource(IDirect3DDevice8* pDevice, UINT resourceId, D3DPOOL pool,
                                           D3DFORMAT format, UINT mipLevels) {
  SafeRelease(m_pTexture);
  IDirect3DTexture8* texture = nullptr;
  // A null module makes D3DX look for the resource in the executable of the running process.
  const HRESULT hr = D3DXCreateTextureFromResourceExA(pDevice, nullptr, MAKEINTRESOURCEA(resourceId), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, mipLevels, 0, format, pool, D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
  return Take(hr, texture);
}

HRESULT CDX8Texture::CreateFromResource(IDirect3DDevice8* pDevice, UINT resourceId, D3DPOOL pool, D3DFORMAT format,
                                        UINT mipLevels) {
  SafeRelease(m_pTexture);
  // The program registers its resources under its Windows file name.
  std::string module = win::GetModuleFileNameString(nullptr);
  // Only the part after the last '/' is kept; with no '/', npos + 1 wraps to 0 and the whole name
  // stays. For "/opt/app/viewer" the lookups are "viewer", then "viewer.exe".
  module = module.substr(module.find_last_of('/') + 1);
  win::ResourceData res = win::FindResourceData(module, "RT_RCDATA", static_cast<int>(resourceId));
  if (!res) res = win::FindResourceData(module + ".exe", "RT_RCDATA", static_cast<int>(resourceId));
  // An empty resource is refused before D3DX is asked to decode it.
  if (!res || res.size == 0) return E_FAIL;
  IDirect3DTexture8* texture = nullptr;
  const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
      pDevice, res.data, static_cast<UINT>(res.size), D3DX_DEFAULT, D3DX_DEFAULT, mipLevels, 0, format, pool,
      D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
  return Take(hr, texture);
}

HRESULT CDX8Texture::Lock(DWORD flags) {
  if (!m_pTexture) return D3DERR_INVALIDCALL;
  return m_pTexture->LockRect(0, &m_LockedRect, nullptr, flags);
}

HRESULT CDX8Texture::Unlock() { return m_pTexture ? m_pTexture->UnlockRect(0) : D3DERR_INVALIDCALL; }

HRESULT CDX8Texture::CopyTexture(IDirect3DDevice8* pDevice, IDirect3DTexture8* pSource, const RECT* pSourceRect,
                                 const POINT* pDestPoint) {
  if (!m_pTexture || !pSource) return D3DERR_INVALIDCALL;
  IDirect3DSurface8* src = nullptr;
  IDirect3DSurface8* dst = nullptr;
  HRESULT hr = pSource->GetSurfaceLevel(0, &src);
  if (SUCCEEDED(hr)) hr = m_pTexture->GetSurfaceLevel(0, &dst);
  // With no source rectangle the count is 0, which CopyRects takes as the whole surface.
  if (SUCCEEDED(hr)) hr = pDevice->CopyRects(src, pSourceRect, pSourceRect ? 1 : 0, dst, pDestPoint);
  // Both surfaces are released whether the copy worked or not.
  SafeRelease(src);
  SafeRelease(dst);
  return hr;
}

HRESULT CDX8Texture::CopyVirticalLine(IDirect3DDevice8*, CDX8Texture* pSource, DWORD column, DWORD count) {
  // A texture is not copied into itself, since both locks would be on the same level 0.
  if (!pSource || pSource == this) return E_FAIL;
  if (FAILED(pSource->Lock(0))) return E_FAIL;
  // If this texture cannot be locked, the source lock already taken is undone before failing.
  if (FAILED(Lock(0))) {
    pSource->Unlock();
    return E_FAIL;
  }
  // Rows the source lacks, or texels past this texture's first row, are not copied.
  const DWORD rows = column < pSource->GetWidth() ? std::min({count, pSource->GetHeight(), GetWidth()}) : 0;
  BYTE* row = pSource->GetLockPtr();
  BYTE* out = GetLockPtr();
  for (DWORD r = 0; r < rows; ++r) {
    // Texels are taken as 4 bytes: the texel at column in source row r goes to texel r of this
    // texture's first row.
    std::memcpy(out + 4 * r, row + 4 * column, 4);
    row = pSource->GetLockPtrAddPitch(row);
  }
  Unlock();
  pSource->Unlock();
  return S_OK;
}
