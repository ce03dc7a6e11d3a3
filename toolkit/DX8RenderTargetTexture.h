// A texture that rendering can be redirected into, between BeginScene and EndScene.
#pragma once

#include "DX8BaseTexture.h"

class CDX8RenderTargetTexture : public CDX8BaseTexture {
 public:
  CDX8RenderTargetTexture();
  ~CDX8RenderTargetTexture() override;
  CDX8RenderTargetTexture(const CDX8RenderTargetTexture&) = delete;
  CDX8RenderTargetTexture& operator=(const CDX8RenderTargetTexture&) = delete;

  // Also makes the viewport cover the whole size.
  void SetSize(DWORD width, DWORD height);
  // A lockable texture lives in the managed pool and survives device resets.
  void SetNeedLock(bool needLock) { m_bNeedLock = needLock; }

  HRESULT InitDeviceObjects(IDirect3DDevice8* pDevice, UINT mipLevels);
  // Makes the default-pool target (unless lockable) and accepts it only in X8R8G8B8, or in
  // R5G6B5 on a 16-bit desktop; E_FAIL otherwise.
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* pDevice, UINT mipLevels);
  HRESULT InvalidateDeviceObjects();
  HRESULT DeleteDeviceObjects();

  // Redirects rendering into level 0 (with the current depth surface if keepDepth).
  HRESULT BeginScene(IDirect3DDevice8* pDevice, bool keepDepth);
  // Puts the saved target and depth surface back.
  HRESULT EndScene(IDirect3DDevice8* pDevice);

  HRESULT Lock(const RECT* pRect, DWORD flags);
  BYTE* GetLockPtr() const { return static_cast<BYTE*>(m_LockedRect.pBits); }
  BYTE* GetLockPtrAddPitch(BYTE* row) const { return row + m_LockedRect.Pitch; }
  HRESULT Unlock();

  IDirect3DTexture8* GetTexture() const { return m_pTexture; }

  bool m_bNeedLock = false;
  DWORD m_dwTargetWidth = 0;
  DWORD m_dwTargetHeight = 0;
  IDirect3DTexture8* m_pTexture = nullptr;
  D3DLOCKED_RECT m_LockedRect{};
  D3DVIEWPORT8 m_Viewport{};
  IDirect3DSurface8* m_pSavedTarget = nullptr;
  IDirect3DSurface8* m_pSavedDepth = nullptr;

  // The desktop's bits per pixel, read once by the first instance.
  static int s_nDesktopBits;

 private:
  HRESULT Accept();
};
