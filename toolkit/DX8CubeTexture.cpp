/*
 * Owns one cube texture, loaded from a file, made empty, or filled as a normalisation map, and
 * copies its level-0 size and format into the base fields. CreateNormalizationCubeMap makes an
 * empty X8R8G8B8 cube, writes level 0 of each face texel by texel, then filters the lower levels
 * from it. GetCubeMapViewMatrix gives the view for drawing into one face.
 */
#include "DX8CubeTexture.h"

#include <cmath>

#include "d3dx/texture.h"

CDX8CubeTexture::CDX8CubeTexture() = default;
CDX8CubeTexture::~CDX8CubeTexture() { SafeRelease(m_pCubeTexture); }

void CDX8CubeTexture::ReadCubeLevel0() {
  D3DSURFACE_DESC desc{};
  if (m_pCubeTexture && SUCCEEDED(m_pCubeTexture->GetLevelDesc(0, &desc))) {
    m_dwWidth = desc.Width;
    m_dwHeight = desc.Height;
    m_Format = desc.Format;
  }
}

HRESULT CDX8CubeTexture::CreateFromFile(IDirect3DDevice8* pDevice, const char* path, D3DFORMAT format) {
  SafeRelease(m_pCubeTexture);
  const HRESULT hr = D3DXCreateCubeTextureFromFileExA(pDevice, path, D3DX_DEFAULT, D3DX_DEFAULT, 0, format,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0,
                                                      nullptr, nullptr, &m_pCubeTexture);
  if (FAILED(hr)) {
    m_pCubeTexture = nullptr;
    return hr;
  }
  ReadCubeLevel0();
  // A format the caller asked for overrides the one read back.
  if (format != D3DFMT_UNKNOWN) m_Format = format;
  return hr;
}

HRESULT CDX8CubeTexture::CreateCubeTexture(IDirect3DDevice8* pDevice, UINT size, UINT mipLevels, D3DFORMAT format) {
  SafeRelease(m_pCubeTexture);
  const HRESULT hr = D3DXCreateCubeTexture(pDevice, size, mipLevels, 0, format, D3DPOOL_MANAGED, &m_pCubeTexture);
  if (FAILED(hr)) {
    m_pCubeTexture = nullptr;
    return hr;
  }
  ReadCubeLevel0();
  return hr;
}

HRESULT CDX8CubeTexture::CreateNormalizationCubeMap(IDirect3DDevice8* pDevice, UINT size, UINT mipLevels) {
  HRESULT hr = CreateCubeTexture(pDevice, size, mipLevels, D3DFMT_X8R8G8B8);
  if (FAILED(hr)) return hr;
  // The width read back after creation, not size, sets how many texels are written.
  const UINT n = m_dwWidth;
  // A one-texel face has no span to spread s and t over; its texel points at the face centre.
  const float span = n > 1 ? static_cast<float>(n - 1) : 1.0f;
  for (DWORD face = 0; face < 6; ++face) {
    D3DLOCKED_RECT rect{};
    hr = m_pCubeTexture->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &rect, nullptr, 0);
    if (FAILED(hr)) {
      // A failed lock releases the whole texture, so no half-filled map is kept; the faces before
      // it were already unlocked.
      SafeRelease(m_pCubeTexture);
      return hr;
    }
    for (UINT j = 0; j < n; ++j) {
      DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(rect.pBits) + static_cast<std::size_t>(j) * rect.Pitch);
      for (UINT k = 0; k < n; ++k) {
        // Example: n = 4 gives span 3, so k = 0 maps to -1 and k = 3 to +1, the face edges.
        const float s = n > 1 ? 2.0f * static_cast<float>(k) / span - 1.0f : 0.0f;
        const float t = n > 1 ? 2.0f * static_cast<float>(j) / span - 1.0f : 0.0f;
        D3DXVECTOR3 d;
        // Faces in D3DCUBEMAP_FACES order, +X, -X, +Y, -Y, +Z, -Z; each case places (s, t) on that
        // face.
        switch (face) {
          case 0: d = D3DXVECTOR3(1, -t, -s); break;
          case 1: d = D3DXVECTOR3(-1, -t, s); break;
          case 2: d = D3DXVECTOR3(s, 1, t); break;
          case 3: d = D3DXVECTOR3(s, -1, -t); break;
          case 4: d = D3DXVECTOR3(s, -t, 1); break;
          default: d = D3DXVECTOR3(-s, -t, -1); break;
        }
        D3DXVec3Normalize(&d, &d);
        // Each component in -1..1 maps to 0..254: -1 gives 0, 0 gives 127, +1 gives 254.
        const DWORD r = static_cast<DWORD>((d.x + 1.0f) * 127.0f);
        const DWORD g = static_cast<DWORD>((d.y + 1.0f) * 127.0f);
        const DWORD b = static_cast<DWORD>((d.z + 1.0f) * 127.0f);
        row[k] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
    m_pCubeTexture->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
  }
  // Only level 0 was written; the lower levels are filtered from it.
  if (mipLevels != 1) D3DXFilterTexture(m_pCubeTexture, nullptr, 0, D3DX_FILTER_LINEAR);
  return S_OK;
}

D3DXMATRIX CDX8CubeTexture::GetCubeMapViewMatrix(DWORD face) {
  static const D3DXVECTOR3 look[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static const D3DXVECTOR3 up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  // A face number past 5 falls back to +X.
  const DWORD f = face < 6 ? face : 0;
  const D3DXVECTOR3 eye(0, 0, 0);
  D3DXMATRIX m;
  D3DXMatrixLookAtLH(&m, &eye, &look[f], &up[f]);
  return m;
}
