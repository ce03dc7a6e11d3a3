/*
 * Reads and writes single texture and cube-face levels as Image values, and builds or filters mip
 * chains. Each level is wrapped in a LevelAccess of three callbacks, so ReadLevel and WriteLevel
 * serve plain textures and cube faces alike. WriteTextureLevels locks levels directly where it
 * can, and for an unlockable default-pool texture fills a system-memory copy and has the device
 * upload it. FilterDownAndUnlock takes a level the caller has already locked and hands each lock
 * down the chain, unlocking each level once the one below it is written.
 */
#include "d3dx/texture_access.h"

#include <cstring>
#include <cstdint>
#include <functional>

#include "d3dx/texture.h"
#include "win/workstop.h"

namespace d3dx {
namespace {

// One lockable level: how to describe, lock and unlock it.
struct LevelAccess {
  std::function<HRESULT(D3DSURFACE_DESC*)> desc;
  std::function<HRESULT(D3DLOCKED_RECT*, DWORD)> lock;
  std::function<HRESULT()> unlock;
};

// The format is checked before locking so an unconvertible level is never left locked; the unlock
// runs whatever ReadSurface returns, and its result is ignored.
HRESULT ReadLevel(const LevelAccess& a, Image& out) {
  D3DSURFACE_DESC d{};
  HRESULT hr = a.desc(&d);
  if (FAILED(hr)) return hr;
  if (!CanConvert(d.Format)) return D3DERR_WRONGTEXTUREFORMAT;
  D3DLOCKED_RECT lr{};
  hr = a.lock(&lr, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  const bool ok = ReadSurface(d.Format, lr.pBits, std::size_t(lr.Pitch), d.Width, d.Height, out);
  a.unlock();
  return ok ? D3D_OK : D3DERR_WRONGTEXTUREFORMAT;
}

HRESULT WriteLevel(const LevelAccess& a, const Image& image, const std::vector<std::uint8_t>* raw) {
  D3DSURFACE_DESC d{};
  HRESULT hr = a.desc(&d);
  if (FAILED(hr)) return hr;
  if (image.width != d.Width || image.height != d.Height) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT lr{};
  hr = a.lock(&lr, 0);
  if (FAILED(hr)) return hr;
  bool ok = true;
  // Bytes in one row of 4x4 blocks, or 0 for formats without blocks; a width of 10 gives (10+3)/4
  // = 3 blocks times BlockBytes.
  const std::size_t blockRow = IsBlockFormat(d.Format) ? std::size_t((d.Width + 3) / 4) * BlockBytes(d.Format) : 0;
  // Raw blocks are copied only when their size matches exactly, e.g. height 6 needs 2 block rows;
  // otherwise the Image is converted texel by texel.
  if (raw && blockRow && raw->size() == blockRow * ((d.Height + 3) / 4)) {
    for (UINT row = 0; row < (d.Height + 3) / 4; ++row)
      std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + std::size_t(row) * lr.Pitch, raw->data() + row * blockRow,
                  blockRow);
  } else {
    ok = WriteSurface(d.Format, image, lr.pBits, std::size_t(lr.Pitch));
  }
  // The unlock sends the level to GL, which a load nobody wants any more gives up.
  const HRESULT sent = a.unlock();
  // A conversion failure outranks the unlock's result.
  return !ok ? D3DERR_WRONGTEXTUREFORMAT : sent;
}

// The lambdas hold the raw pointer and level by value, so the texture must outlive the returned
// LevelAccess.
LevelAccess TextureLevel(IDirect3DTexture8* t, UINT level) {
  return {[=](D3DSURFACE_DESC* d) { return t->GetLevelDesc(level, d); },
          [=](D3DLOCKED_RECT* lr, DWORD flags) { return t->LockRect(level, lr, nullptr, flags); },
          [=] { return t->UnlockRect(level); }};
}

LevelAccess CubeLevel(IDirect3DCubeTexture8* c, D3DCUBEMAP_FACES face, UINT level) {
  return {[=](D3DSURFACE_DESC* d) { return c->GetLevelDesc(level, d); },
          [=](D3DLOCKED_RECT* lr, DWORD flags) { return c->LockRect(face, level, lr, nullptr, flags); },
          [=] { return c->UnlockRect(face, level); }};
}

template <typename Access>
HRESULT WriteLevels(Access access, UINT first, const std::vector<Image>& levels, const RawLevels* raw) {
  for (UINT i = 0; i < levels.size(); ++i) {
    // Raw data is indexed by absolute level while levels is indexed from first; a short or absent
    // raw list yields nullptr and the Image is converted instead.
    const std::vector<std::uint8_t>* blocks = raw && first + i < raw->size() ? &(*raw)[first + i] : nullptr;
    const HRESULT hr = WriteLevel(access(first + i), levels[i], blocks);
    if (FAILED(hr)) return hr;
  }
  return D3D_OK;
}

// Default-pool textures cannot be locked on Direct3D 8: fill a system-memory twin and let the
// device copy it over.
template <typename Tex, typename Create, typename Fill>
HRESULT ThroughStaging(Tex* target, Create create, Fill fill) {
  IDirect3DDevice8* device = nullptr;
  HRESULT hr = target->GetDevice(&device);
  if (FAILED(hr)) return hr;
  Tex* staging = nullptr;
  hr = create(device, &staging);
  // Once GetDevice succeeds, the device and any created staging texture are released on every
  // path; UpdateTexture runs only when the fill succeeded.
  if (SUCCEEDED(hr)) {
    hr = fill(staging);
    if (SUCCEEDED(hr)) hr = device->UpdateTexture(staging, target);
    staging->Release();
  }
  device->Release();
  return hr;
}

}  // namespace

HRESULT ReadTextureLevel(IDirect3DTexture8* texture, UINT level, Image& out) {
  if (!texture || level >= texture->GetLevelCount()) return D3DERR_INVALIDCALL;
  return ReadLevel(TextureLevel(texture, level), out);
}

HRESULT ReadCubeLevel(IDirect3DCubeTexture8* cube, D3DCUBEMAP_FACES face, UINT level, Image& out) {
  if (!cube || level >= cube->GetLevelCount()) return D3DERR_INVALIDCALL;
  return ReadLevel(CubeLevel(cube, face, level), out);
}

HRESULT WriteTextureLevels(IDirect3DTexture8* texture, UINT first, const std::vector<Image>& levels,
                           const RawLevels* raw) {
  if (!texture || first + levels.size() > texture->GetLevelCount()) return D3DERR_INVALIDCALL;
  auto access = [&](UINT level) { return TextureLevel(texture, level); };
  D3DSURFACE_DESC d{};
  HRESULT hr = texture->GetLevelDesc(0, &d);
  if (FAILED(hr)) return hr;
  if (d.Pool != D3DPOOL_DEFAULT) return WriteLevels(access, first, levels, raw);
  D3DLOCKED_RECT probe{};
  // A probe lock tells whether this default-pool texture can be locked directly; it is undone at
  // once.
  const HRESULT locked = texture->LockRect(first, &probe, nullptr, 0);
  if (SUCCEEDED(locked)) {
    texture->UnlockRect(first);
    return WriteLevels(access, first, levels, raw);
  }
  // The device copies whole textures: staging only works when every level is written.
  const UINT count = texture->GetLevelCount();
  // When only some levels are written, the probe's lock failure is returned as is.
  if (first != 0 || levels.size() != count) return locked;
  return ThroughStaging(
      texture,
      [&](IDirect3DDevice8* dev, IDirect3DTexture8** out) {
        // The staging copy matches level 0's size and format and has the full level count, so
        // UpdateTexture can copy it whole.
        return dev->CreateTexture(d.Width, d.Height, count, 0, d.Format, D3DPOOL_SYSTEMMEM, out);
      },
      [&](IDirect3DTexture8* staging) {
        return WriteLevels([&](UINT level) { return TextureLevel(staging, level); }, first, levels, raw);
      });
}

HRESULT WriteCubeLevels(IDirect3DCubeTexture8* cube, D3DCUBEMAP_FACES face, UINT first,
                        const std::vector<Image>& levels, const RawLevels* raw) {
  if (!cube || first + levels.size() > cube->GetLevelCount()) return D3DERR_INVALIDCALL;
  return WriteLevels([&](UINT level) { return CubeLevel(cube, face, level); }, first, levels, raw);
}

// Returns levelCount - 1 images without top, each halved from the previous one; levelCount 3 gives
// two images, and 0 or 1 gives none.
std::vector<Image> BuildMipChain(Image top, UINT levelCount, DWORD filter) {
  std::vector<Image> chain;
  for (UINT i = 1; i < levelCount; ++i) chain.push_back(NextMipLevel(i == 1 ? top : chain.back(), filter));
  return chain;
}

// Precondition: level first is locked and described by above; every level from first to the last
// one locked is unlocked before return, on success and failure alike.
HRESULT FilterDownAndUnlock(IDirect3DTexture8* texture, UINT first, D3DLOCKED_RECT above, DWORD filter,
                            const std::function<HRESULT()>& goOn) {
  const UINT count = texture->GetLevelCount();
  HRESULT hr = D3D_OK;
  UINT level = first;
  D3DSURFACE_DESC d{};
  // If this fails the loop is skipped and only level first is unlocked.
  hr = texture->GetLevelDesc(first, &d);
  // 32-bit texels with the channels where ARGB texels have them are filtered as they lie.
  const bool asStored = d.Format == D3DFMT_A8R8G8B8 || d.Format == D3DFMT_X8R8G8B8;
  for (; SUCCEEDED(hr) && level + 1 < count; ++level) {
    // Stopping work or a failing goOn ends the chain before the next level is locked.
    if (win::WorkStopped("mip level"))
      hr = E_ABORT;
    else if (goOn)
      hr = goOn();
    if (FAILED(hr)) break;
    D3DSURFACE_DESC below{};
    D3DLOCKED_RECT lr{};
    hr = texture->GetLevelDesc(level + 1, &below);
    if (SUCCEEDED(hr)) hr = texture->LockRect(level + 1, &lr, nullptr, 0);
    if (FAILED(hr)) break;
    const auto* from = static_cast<const std::uint8_t*>(above.pBits);
    auto* to = static_cast<std::uint8_t*>(lr.pBits);
    // HalveRows is tried only on ARGB-ordered 32-bit texels; if it declines, the level goes
    // through Image conversion.
    if (!asStored || !HalveRows(from, std::size_t(above.Pitch), d.Width, d.Height, to, std::size_t(lr.Pitch), filter)) {
      Image top;
      if (!ReadSurface(d.Format, from, std::size_t(above.Pitch), d.Width, d.Height, top) ||
          !WriteSurface(d.Format, NextMipLevel(top, filter), to, std::size_t(lr.Pitch)))
        hr = D3DERR_WRONGTEXTUREFORMAT;
    }
    // The level above is done: it goes up to GL now, in pieces.
    const HRESULT sent = texture->UnlockRect(level);
    if (SUCCEEDED(hr)) hr = sent;
    // The lower level's lock and description become the source for the next pass, leaving it
    // locked.
    above = lr;
    d = below;
  }
  // Unlocks the last level still held: the bottom of the chain, or the level whose child failed to
  // lock.
  const HRESULT sent = texture->UnlockRect(level);
  return SUCCEEDED(hr) ? sent : hr;
}

HRESULT ResolveFilter(DWORD filter, DWORD fallback, DWORD* out) {
  // D3DX_DEFAULT and 0 both select fallback, which must then pass FilterValid too.
  if (filter == D3DX_DEFAULT || filter == 0) filter = fallback;  // 0 names no filter: take the default
  if (!FilterValid(filter)) return D3DERR_INVALIDCALL;
  *out = filter;
  return D3D_OK;
}

}  // namespace d3dx
