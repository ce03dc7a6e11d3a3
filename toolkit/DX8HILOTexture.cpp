/*
 * Owns one texture in the NVHS format in the default pool. A creation releases any earlier texture
 * first, and on success passes the new one to ReadLevel0 from the base class.
 */
#include "DX8HILOTexture.h"

CDX8HILOTexture::CDX8HILOTexture() = default;
CDX8HILOTexture::~CDX8HILOTexture() { SafeRelease(m_pTexture); }

HRESULT CDX8HILOTexture::CreateTexture(IDirect3DDevice8* pDevice, UINT width, UINT height, UINT mipLevels) {
  SafeRelease(m_pTexture);
  const HRESULT hr = pDevice->CreateTexture(width, height, mipLevels, 0, D3DFMT_NVHS, D3DPOOL_DEFAULT, &m_pTexture);
  if (FAILED(hr)) {
    m_pTexture = nullptr;
    return hr;
  }
  ReadLevel0(m_pTexture);
  return hr;
}
