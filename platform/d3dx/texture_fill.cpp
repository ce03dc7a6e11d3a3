// D3DX texture filling, mip filtering, normal maps and saving.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "d3dx/image_core.h"
#include "d3dx/texture.h"
#include "d3dx/texture_access.h"
#include "win/workstop.h"

namespace {

using d3dx::Image;

// The value is clamped to [0, 1] and rounded, so 0.5 gives lround(127.5) = 128 and 1.5 gives 255.
std::uint32_t ToByte(float v) { return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Each face is read at srcLevel and its chain written from srcLevel + 1; the first failure
// returns, leaving faces already done written.
HRESULT FilterCube(IDirect3DCubeTexture8* cube, UINT srcLevel, DWORD filter) {
  const UINT count = cube->GetLevelCount();
  for (UINT face = 0; face < 6; ++face) {
    Image top;
    HRESULT hr = d3dx::ReadCubeLevel(cube, D3DCUBEMAP_FACES(face), srcLevel, top);
    if (FAILED(hr)) return hr;
    hr = d3dx::WriteCubeLevels(cube, D3DCUBEMAP_FACES(face), srcLevel + 1,
                               d3dx::BuildMipChain(std::move(top), count - srcLevel, filter));
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

}  // namespace

// Every level is computed in memory first and all are written in one call at the end, so a failed
// GetLevelDesc leaves the texture untouched.
HRESULT D3DXFillTexture(IDirect3DTexture8* pTexture, LPD3DXFILL2D pFunction, LPVOID pData) {
  if (!pTexture || !pFunction) return D3DERR_INVALIDCALL;
  const UINT count = pTexture->GetLevelCount();
  std::vector<Image> levels;
  for (UINT level = 0; level < count; ++level) {
    D3DSURFACE_DESC d{};
    const HRESULT hr = pTexture->GetLevelDesc(level, &d);
    if (FAILED(hr)) return hr;
    Image img(d.Width, d.Height);
    const D3DXVECTOR2 texel(1.0f / float(d.Width), 1.0f / float(d.Height));
    for (UINT y = 0; y < d.Height; ++y) {
      for (UINT x = 0; x < d.Width; ++x) {
        // The callback gets texel centres: for a 4-texel-wide level, x = 0 gives u = 0.125 and x =
        // 3 gives 0.875.
        const D3DXVECTOR2 uv((float(x) + 0.5f) * texel.x, (float(y) + 0.5f) * texel.y);
        D3DXVECTOR4 c(0.0f, 0.0f, 0.0f, 0.0f);
        pFunction(&c, &uv, &texel, pData);
        // w becomes alpha and x, y, z become red, green and blue in the ARGB texel.
        img.at(x, y) = ToByte(c.w) << 24 | ToByte(c.x) << 16 | ToByte(c.y) << 8 | ToByte(c.z);
      }
    }
    levels.push_back(std::move(img));
  }
  return d3dx::WriteTextureLevels(pTexture, 0, levels);
}

HRESULT D3DXFilterTexture(IDirect3DBaseTexture8* pBaseTexture, const PALETTEENTRY* pPalette, UINT SrcLevel,
                          DWORD Filter) {
  if (!pBaseTexture) return D3DERR_INVALIDCALL;
  if (SrcLevel == D3DX_DEFAULT) SrcLevel = 0;
  DWORD filter = 0;
  // D3DX_DEFAULT or 0 picks the box filter.
  HRESULT hr = d3dx::ResolveFilter(Filter, D3DX_FILTER_BOX, &filter);
  if (FAILED(hr)) return hr;
  const UINT count = pBaseTexture->GetLevelCount();
  if (SrcLevel >= count) return D3DERR_INVALIDCALL;
  if (SrcLevel + 1 == count) return D3D_OK;  // nothing below the source level
  switch (pBaseTexture->GetType()) {
    case D3DRTYPE_TEXTURE: {
      auto* texture = static_cast<IDirect3DTexture8*>(pBaseTexture);
      Image top;
      hr = d3dx::ReadTextureLevel(texture, SrcLevel, top);
      if (FAILED(hr)) return hr;
      return d3dx::WriteTextureLevels(texture, SrcLevel + 1, d3dx::BuildMipChain(std::move(top), count - SrcLevel, filter));
    }
    case D3DRTYPE_CUBETEXTURE: return FilterCube(static_cast<IDirect3DCubeTexture8*>(pBaseTexture), SrcLevel, filter);
    default: return D3DERR_INVALIDCALL;  // volume textures are not used
  }
}

HRESULT D3DXComputeNormalMap(IDirect3DTexture8* pTexture, IDirect3DTexture8* pSrcTexture,
                             const PALETTEENTRY* pSrcPalette, DWORD Flags, DWORD Channel, FLOAT Amplitude) {
  // Channel must name at least one channel and use only the low five bits.
  if (!pTexture || !pSrcTexture || Channel == 0 || (Channel & ~0x1Fu)) return D3DERR_INVALIDCALL;
  D3D8BackgroundWork background;
  D3DSURFACE_DESC src{}, d{};
  HRESULT hr = pSrcTexture->GetLevelDesc(0, &src);
  if (SUCCEEDED(hr)) hr = pTexture->GetLevelDesc(0, &d);
  if (FAILED(hr)) return hr;
  const auto wide = [](D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; };
  if (!wide(d.Format)) {
    // Other formats get every level from the normals as computed, as they always did.
    Image heights;
    hr = d3dx::ReadTextureLevel(pSrcTexture, 0, heights);
    if (FAILED(hr)) return hr;
    // The heights are brought to the size of the normal map with a triangle filter, whatever their
    // own size.
    heights = d3dx::Resample(heights, d.Width, d.Height, D3DX_FILTER_TRIANGLE);
    std::vector<Image> levels = {d3dx::ComputeNormalMap(heights, Flags, Channel, Amplitude)};
    // This check falls between computing the normals and building the lower levels, so a stop
    // writes nothing.
    if (win::WorkStopped("normal map band")) return E_ABORT;
    for (Image& lower : d3dx::BuildMipChain(levels[0], pTexture->GetLevelCount(), D3DX_FILTER_BOX))
      levels.push_back(std::move(lower));
    return d3dx::WriteTextureLevels(pTexture, 0, levels);
  }
  // 32-bit normals go straight into the texture's first level, the heights straight from the
  // source's where it has the same size and 32-bit texels; every level gets its part, so that a
  // mipmapped bump map has no empty levels.
  Image heights;
  D3DLOCKED_RECT h{};
  // The source is read in place only when it matches the target's size and is 32-bit; otherwise
  // the resampled copy in heights stands in, with a pitch of four bytes per texel, and must live
  // until the rows are computed.
  const bool lockHeights = wide(src.Format) && src.Width == d.Width && src.Height == d.Height;
  if (lockHeights) {
    hr = pSrcTexture->LockRect(0, &h, nullptr, D3DLOCK_READONLY);
  } else {
    hr = d3dx::ReadTextureLevel(pSrcTexture, 0, heights);
    if (SUCCEEDED(hr)) {
      heights = d3dx::Resample(heights, d.Width, d.Height, D3DX_FILTER_TRIANGLE);
      h = {INT(d.Width * 4), heights.argb.data()};
    }
  }
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT normals{};
  hr = pTexture->LockRect(0, &normals, nullptr, 0);
  bool whole = false;
  if (SUCCEEDED(hr))
    whole = d3dx::ComputeNormalMapRows(static_cast<const std::uint8_t*>(h.pBits), std::size_t(h.Pitch),
                                       lockHeights && src.Format == D3DFMT_X8R8G8B8, d.Width, d.Height,
                                       static_cast<std::uint8_t*>(normals.pBits), std::size_t(normals.Pitch), Flags,
                                       Channel, Amplitude);
  // The source is unlocked before the failure of the target's lock is looked at, so it is never
  // left locked.
  if (lockHeights) pSrcTexture->UnlockRect(0);
  if (FAILED(hr)) return hr;
  if (!whole) {
    // No longer wanted: the level is unlocked unfinished (its upload gives up after a band).
    pTexture->UnlockRect(0);
    return E_ABORT;
  }
  // Levels below the first are filtered from the locked normals, and all of them end up unlocked.
  return d3dx::FilterDownAndUnlock(pTexture, 0, normals, D3DX_FILTER_BOX);
}

HRESULT D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DBaseTexture8* pSrcTexture,
                               const PALETTEENTRY* pSrcPalette) {
  if (!pDestFile || !pSrcTexture) return D3DERR_INVALIDCALL;
  // Only BMP and DIB output are written; other formats give E_NOTIMPL before anything is read.
  if (DestFormat != D3DXIFF_BMP && DestFormat != D3DXIFF_DIB) return E_NOTIMPL;
  Image image;
  HRESULT hr;
  D3DSURFACE_DESC d{};
  switch (pSrcTexture->GetType()) {
    case D3DRTYPE_TEXTURE: {
      auto* texture = static_cast<IDirect3DTexture8*>(pSrcTexture);
      hr = texture->GetLevelDesc(0, &d);
      if (SUCCEEDED(hr)) hr = d3dx::ReadTextureLevel(texture, 0, image);
      break;
    }
    case D3DRTYPE_CUBETEXTURE: {
      auto* cube = static_cast<IDirect3DCubeTexture8*>(pSrcTexture);
      hr = cube->GetLevelDesc(0, &d);
      // A cube map is saved as level 0 of its positive-x face only.
      if (SUCCEEDED(hr)) hr = d3dx::ReadCubeLevel(cube, D3DCUBEMAP_FACE_POSITIVE_X, 0, image);
      break;
    }
    default: hr = D3DERR_INVALIDCALL;
  }
  if (FAILED(hr)) return hr;
  const std::vector<std::uint8_t> bytes = d3dx::EncodeBmp(image, d3dx::FormatHasAlpha(d.Format));
  // The file is closed on every early return.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(pDestFile, "wb"), &std::fclose);
  if (!f) return E_FAIL;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return E_FAIL;
  // A full disk shows only when the buffered data is flushed.
  if (std::fclose(f.release()) != 0) return E_FAIL;
  return D3D_OK;
}
