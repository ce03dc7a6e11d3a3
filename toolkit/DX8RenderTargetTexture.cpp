/*
 * Makes a texture that rendering can be pointed at, following the device-object lifecycle. A
 * lockable texture is made in InitDeviceObjects in the managed pool and freed in
 * DeleteDeviceObjects. Any other is made in RestoreDeviceObjects in the default pool and freed in
 * InvalidateDeviceObjects. Both pass through Accept, which checks the format and adopts the real
 * size. BeginScene saves the current target and depth surface and EndScene puts them back, so the
 * two are called in pairs.
 */
#include "DX8RenderTargetTexture.h"

#include "win/gdi/gdi.h"

int CDX8RenderTargetTexture::s_nDesktopBits = 0;

CDX8RenderTargetTexture::CDX8RenderTargetTexture() {
  // The desktop depth is shared by all instances and is read only while it is still 0.
  if (s_nDesktopBits == 0) {
    HDC dc = GetDC(nullptr);
    s_nDesktopBits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(nullptr, dc);
  }
  SetSize(128, 128);
}

CDX8RenderTargetTexture::~CDX8RenderTargetTexture() {
  SafeRelease(m_pSavedTarget);
  SafeRelease(m_pSavedDepth);
  SafeRelease(m_pTexture);
}

void CDX8RenderTargetTexture::SetSize(DWORD width, DWORD height) {
  m_dwTargetWidth = width;
  m_dwTargetHeight = height;
  // For SetSize(128, 128) this gives X 0, Y 0, 128 by 128, with depth range 0 to 1.
  m_Viewport = D3DVIEWPORT8{0, 0, width, height, 0.0f, 1.0f};
}

HRESULT CDX8RenderTargetTexture::InitDeviceObjects(IDirect3DDevice8* pDevice, UINT mipLevels) {
  // A target that is not lockable is made in RestoreDeviceObjects instead, so nothing happens
  // here.
  if (!m_bNeedLock) return S_OK;
  SafeRelease(m_pTexture);
  const HRESULT hr = pDevice->CreateTexture(m_dwTargetWidth, m_dwTargetHeight, mipLevels, D3DUSAGE_RENDERTARGET,
                                            D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &m_pTexture);
  if (FAILED(hr)) m_pTexture = nullptr;
  return hr;
}

HRESULT CDX8RenderTargetTexture::RestoreDeviceObjects(IDirect3DDevice8* pDevice, UINT mipLevels) {
  if (!m_bNeedLock) {
    SafeRelease(m_pTexture);
    if (FAILED(pDevice->CreateTexture(m_dwTargetWidth, m_dwTargetHeight, mipLevels, D3DUSAGE_RENDERTARGET,
                                      D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &m_pTexture))) {
      m_pTexture = nullptr;
      return E_FAIL;
    }
  }
  return Accept();
}

HRESULT CDX8RenderTargetTexture::Accept() {
  D3DSURFACE_DESC desc{};
  if (!m_pTexture || FAILED(m_pTexture->GetLevelDesc(0, &desc))) return E_FAIL;
  const bool ok = desc.Format == D3DFMT_X8R8G8B8 || (desc.Format == D3DFMT_R5G6B5 && s_nDesktopBits == 16);
  if (!ok) {
    // A target the rest of the frame cannot use is not kept half made.
    if (!m_bNeedLock) SafeRelease(m_pTexture);
    return E_FAIL;
  }
  // Size, format and viewport follow level 0's own description rather than the size that was
  // requested.
  m_dwWidth = desc.Width;
  m_dwHeight = desc.Height;
  m_Format = desc.Format;
  SetSize(desc.Width, desc.Height);
  return S_OK;
}

HRESULT CDX8RenderTargetTexture::InvalidateDeviceObjects() {
  if (!m_bNeedLock) SafeRelease(m_pTexture);
  return S_OK;
}

HRESULT CDX8RenderTargetTexture::DeleteDeviceObjects() {
  if (m_bNeedLock) SafeRelease(m_pTexture);
  return S_OK;
}

HRESULT CDX8RenderTargetTexture::BeginScene(IDirect3DDevice8* pDevice, bool keepDepth) {
  if (!m_pTexture) return E_FAIL;
  // References left by a BeginScene without its EndScene are dropped before new ones are taken.
  SafeRelease(m_pSavedTarget);
  SafeRelease(m_pSavedDepth);
  pDevice->GetRenderTarget(&m_pSavedTarget);
  pDevice->GetDepthStencilSurface(&m_pSavedDepth);
  IDirect3DSurface8* level = nullptr;
  HRESULT hr = m_pTexture->GetSurfaceLevel(0, &level);
  // Without keepDepth, no depth surface is bound while drawing into the texture.
  if (SUCCEEDED(hr)) hr = pDevice->SetRenderTarget(level, keepDepth ? m_pSavedDepth : nullptr);
  SafeRelease(level);
  if (FAILED(hr)) {
    SafeRelease(m_pSavedTarget);
    SafeRelease(m_pSavedDepth);
    return hr;
  }
  pDevice->SetViewport(&m_Viewport);
  return pDevice->BeginScene();
}

HRESULT CDX8RenderTargetTexture::EndScene(IDirect3DDevice8* pDevice) {
  if (m_pSavedTarget) pDevice->SetRenderTarget(m_pSavedTarget, m_pSavedDepth);
  SafeRelease(m_pSavedTarget);
  SafeRelease(m_pSavedDepth);
  return pDevice->EndScene();
}

// The rectangle is ignored; the whole of level 0 is locked into m_LockedRect, which GetLockPtr
// reads.
HRESULT CDX8RenderTargetTexture::Lock(const RECT*, DWORD flags) {
  if (!m_pTexture) return D3DERR_INVALIDCALL;
  return m_pTexture->LockRect(0, &m_LockedRect, nullptr, flags);
}

HRESULT CDX8RenderTargetTexture::Unlock() { return m_pTexture ? m_pTexture->UnlockRect(0) : D3DERR_INVALIDCALL; }
