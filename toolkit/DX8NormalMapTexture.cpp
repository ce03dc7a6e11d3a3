/*
 * Turns a height map into a normal map. ConvertHeightMap reads heights from the blue byte of a
 * 32-bit texture, takes central differences at each inner texel and writes the normals as NVHS or
 * Q8W8V8U8 texels. CreateTextures first tests which of the two formats the device can create and
 * lock, then loads the height file as A8R8G8B8 and keeps the converted texture in m_pTexture.
 */
#include "DX8NormalMapTexture.h"

#include <cstring>
#include <vector>

#include "DX8HILOTexture.h"
#include "d3dx/texture.h"

CDX8NormalMapTexture::CDX8NormalMapTexture() = default;
CDX8NormalMapTexture::~CDX8NormalMapTexture() { SafeRelease(m_pTexture); }

HRESULT CDX8NormalMapTexture::ConvertHeightMap(IDirect3DDevice8* pDevice, IDirect3DTexture8* pHeight,
                                               D3DFORMAT format, IDirect3DTexture8** ppOut) {
  *ppOut = nullptr;
  D3DSURFACE_DESC desc{};
  // Only level 0 is read, and the output has a single level.
  HRESULT hr = pHeight->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  const UINT w = desc.Width, h = desc.Height;
  std::vector<float> height(static_cast<std::size_t>(w) * h);
  D3DLOCKED_RECT src{};
  if (FAILED(hr = pHeight->LockRect(0, &src, nullptr, D3DLOCK_READONLY))) return hr;
  for (UINT y = 0; y < h; ++y) {
    const BYTE* row = static_cast<const BYTE*>(src.pBits) + static_cast<std::size_t>(y) * src.Pitch;
    // Heights run from 0 to 1; each texel is four bytes with blue first.
    for (UINT x = 0; x < w; ++x) height[y * w + x] = row[4 * x] / 255.0f;  // blue byte
  }
  pHeight->UnlockRect(0);

  // Inner texels from their neighbours; the border copies the texels next to it. A map too
  // small to have an inside is flat.
  std::vector<D3DXVECTOR3> normal(height.size(), D3DXVECTOR3(0, 0, 1));
  // Maps narrower or shorter than 3 texels stay at (0, 0, 1) everywhere.
  if (w >= 3 && h >= 3) {
    for (UINT y = 1; y + 1 < h; ++y)
      for (UINT x = 1; x + 1 < w; ++x) {
        // Central differences with z = 2 before normalising. For example, left 1, right 0 and
        // equal heights above and below give (1, 0, 2), about (0.447, 0, 0.894).
        D3DXVECTOR3 n(height[y * w + x - 1] - height[y * w + x + 1], height[(y - 1) * w + x] - height[(y + 1) * w + x],
                      2.0f);
        D3DXVec3Normalize(&normal[y * w + x], &n);
      }
    // Rows are copied first, then columns, so each corner takes the diagonally adjacent inner
    // texel.
    for (UINT x = 0; x < w; ++x) {
      normal[x] = normal[w + x];
      normal[(h - 1) * w + x] = normal[(h - 2) * w + x];
    }
    for (UINT y = 0; y < h; ++y) {
      normal[y * w] = normal[y * w + 1];
      normal[y * w + w - 1] = normal[y * w + w - 2];
    }
  }

  const bool hilo = format == D3DFMT_NVHS;
  IDirect3DTexture8* out = nullptr;
  // The NVHS result goes in the default pool and the Q8W8V8U8 result in the managed pool.
  hr = pDevice->CreateTexture(w, h, 1, 0, format, hilo ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &out);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT dst{};
  if (FAILED(hr = out->LockRect(0, &dst, nullptr, 0))) {
    out->Release();
    return hr;
  }
  for (UINT y = 0; y < h; ++y) {
    BYTE* row = static_cast<BYTE*>(dst.pBits) + static_cast<std::size_t>(y) * dst.Pitch;
    for (UINT x = 0; x < w; ++x) {
      const D3DXVECTOR3& n = normal[y * w + x];
      DWORD texel = 0;
      if (hilo) {
        // x goes in the high word and y in the low word, and z is not stored. For example, x =
        // 0.447 becomes 14646.
        const WORD hi = static_cast<WORD>(static_cast<short>(n.x * 32767.0f));
        const WORD lo = static_cast<WORD>(static_cast<short>(n.y * 32767.0f));
        texel = (static_cast<DWORD>(hi) << 16) | lo;
      } else {
        // x, y and z as signed bytes in the low three bytes, with the top byte 0. The flat normal
        // (0, 0, 1) becomes 0x007F0000.
        texel = static_cast<BYTE>(static_cast<signed char>(n.x * 127.0f)) |
                static_cast<DWORD>(static_cast<BYTE>(static_cast<signed char>(n.y * 127.0f))) << 8 |
                static_cast<DWORD>(static_cast<BYTE>(static_cast<signed char>(n.z * 127.0f))) << 16;
      }
      std::memcpy(row + 4 * x, &texel, 4);
    }
  }
  out->UnlockRect(0);
  *ppOut = out;
  return S_OK;
}

HRESULT CDX8NormalMapTexture::CreateTextures(IDirect3DDevice8* pDevice, const char* heightMapPath) {
  SafeRelease(m_pTexture);
  // Which of the two formats the device can convert into, tried on a small texture.
  IDirect3DTexture8* probe = nullptr;
  // The probe's content does not matter; it only lets each format's creation and locking be tried.
  HRESULT hr = D3DXCreateTexture(pDevice, 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &probe);
  if (FAILED(hr)) return hr;
  IDirect3DTexture8* test = nullptr;
  // Each trial output is released straight away.
  const bool q8 = SUCCEEDED(ConvertHeightMap(pDevice, probe, D3DFMT_Q8W8V8U8, &test));
  SafeRelease(test);
  const bool hilo = SUCCEEDED(ConvertHeightMap(pDevice, probe, D3DFMT_NVHS, &test));
  SafeRelease(test);
  probe->Release();
  // NVHS is chosen when both formats work.
  if (!q8 && !hilo) return E_FAIL;

  IDirect3DTexture8* height = nullptr;
  // Loaded as one A8R8G8B8 level with linear filtering at the size D3DX_DEFAULT picks, so
  // ConvertHeightMap can read its blue byte.
  hr = D3DXCreateTextureFromFileExA(pDevice, heightMapPath, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
                                    D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr, nullptr,
                                    &height);
  if (FAILED(hr)) return hr;
  hr = ConvertHeightMap(pDevice, height, hilo ? D3DFMT_NVHS : D3DFMT_Q8W8V8U8, &m_pTexture);
  // The height texture is released whether or not the conversion succeeded.
  height->Release();
  if (FAILED(hr)) return hr;
  // The finished texture goes to ReadLevel0 from the base class.
  ReadLevel0(m_pTexture);
  return S_OK;
}
