// A plain texture: made from a file, a bitmap or raw resource of the program, or empty;
// locked as a whole level and copied from other textures.
#pragma once

#include "DX8BaseTexture.h"
#include "d3dx/texture.h"

class CDX8Texture : public CDX8BaseTexture {
 public:
  CDX8Texture();
  ~CDX8Texture() override;
  CDX8Texture(const CDX8Texture&) = delete;
  CDX8Texture& operator=(const CDX8Texture&) = delete;

  // Every creation releases the texture held before and returns the failure it got unchanged.
  virtual HRESULT CreateFromFile(IDirect3DDevice8* pDevice, const char* path, D3DPOOL pool, D3DFORMAT format,
                                 UINT mipLevels);
  virtual HRESULT CreateTexture(IDirect3DDevice8* pDevice, UINT width, UINT height, UINT mipLevels,
                                D3DFORMAT format);
  virtual HRESULT CreateFromBMPResource(IDirect3DDevice8* pDevice, UINT resourceId, D3DPOOL pool, D3DFORMAT format,
                                        UINT mipLevels);
  // An "RT_RCDATA" resource of the program; E_FAIL when it is missing or empty.
  virtual HRESULT CreateFromResource(IDirect3DDevice8* pDevice, UINT resourceId, D3DPOOL pool, D3DFORMAT format,
                                     UINT mipLevels);

  HRESULT Lock(DWORD flags);
  BYTE* GetLockPtr() const { return static_cast<BYTE*>(m_LockedRect.pBits); }
  BYTE* GetLockPtrAddPitch(BYTE* row) const { return row + m_LockedRect.Pitch; }
  HRESULT Unlock();

  // The device's rectangle copy from the source's level 0 into this texture's level 0.
  HRESULT CopyTexture(IDirect3DDevice8* pDevice, IDirect3DTexture8* pSource, const RECT* pSourceRect,
                      const POINT* pDestPoint);
  // The 32-bit texels of column `column` of the source's first `count` rows, into this
  // texture's first row. Only what lies inside both textures is copied.
  HRESULT CopyVirticalLine(IDirect3DDevice8* pDevice, CDX8Texture* pSource, DWORD column, DWORD count);

  IDirect3DTexture8* GetTexture() const { return m_pTexture; }

  D3DLOCKED_RECT m_LockedRect{};
  IDirect3DTexture8* m_pTexture = nullptr;

 private:
  HRESULT Take(HRESULT hr, IDirect3DTexture8* pTexture);
};
