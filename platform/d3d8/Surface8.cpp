/*
 * Implements a 2D surface whose storage depends on its kind. Render targets and back buffers own
 * an RGBA8 GL texture and depth-stencil surfaces own a renderbuffer. Texture levels point into a
 * container's texture and may keep a CPU copy, and images keep only CPU bytes. LockRect returns a
 * pointer into the CPU copy, refreshed from GL when stale, or into a whole-surface readback;
 * UnlockRect writes the locked rectangle back, uploading from the CPU copy in bands. ReadRect and
 * WriteRect move rectangles between caller buffers and whichever storage exists, and contained
 * surfaces forward reference counts to their container.
 */
#include "d3d8/Surface8.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "d3d8/Device8.h"
#include "win/workstop.h"

namespace velmora::d3d8 {

Surface8::Surface8(Device8* device, const Params& p)
    : PrivateDataChild(device, p.pool, p.counted, p.container == nullptr),
      kind_(p.kind),
      info_(p.info),
      width_(p.width),
      height_(p.height),
      usage_(p.usage),
      container_(p.container),
      containerIid_(p.containerIid),
      texture_(p.texture),
      bindTarget_(p.bindTarget),
      imageTarget_(p.imageTarget),
      level_(p.level) {
  // Render targets and back buffers ignore any texture, target or level passed in; they use their
  // own single-level 2D texture.
  if (kind_ == Kind::RenderTarget || kind_ == Kind::BackBuffer) {
    MakeColourStorage(ownTexture_);
    texture_ = ownTexture_.get();
    bindTarget_ = imageTarget_ = GL_TEXTURE_2D;
    level_ = 0;
    usage_ |= D3DUSAGE_RENDERTARGET;
  } else if (kind_ == Kind::DepthStencil) {
    renderbuffer_ = GlRenderbuffer(device->glCounter());
    usage_ |= D3DUSAGE_DEPTHSTENCIL;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_.get());
    glRenderbufferStorage(GL_RENDERBUFFER, DepthInternalFormat(info_->format), static_cast<GLsizei>(width_),
                          static_cast<GLsizei>(height_));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  // Only images and texture levels that ask for it get a CPU copy, sized for the whole level.
  if (kind_ == Kind::Image || (kind_ == Kind::TextureLevel && p.cpuCopy))
    cpu_.resize(LevelBytes(*info_, width_, height_));  // zeroed as it comes
}

// MAX_LEVEL 0 makes the single level complete without mipmaps. Formats without alpha have alpha
// swizzled to one, so their colour reads opaque. The contents start undefined because no data is
// passed.
void Surface8::MakeColourStorage(GlTexture& into) {
  into = GlTexture(device_->glCounter());
  device_->BindScratchTexture(GL_TEXTURE_2D, into.get());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (!info_->hasAlpha) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
}

// Refused for surfaces without an owned texture and while locked. An empty other gets a fresh
// texture. Earlier GL errors are drained first so the check after allocation sees only its own; on
// failure other is reset and this surface is unchanged. After a swap, other holds the previous
// texture.
bool Surface8::SwapStorage(GlTexture& other) {
  if (!ownTexture_ || locked_) return false;
  if (!other) {
    while (glGetError() != GL_NO_ERROR) {
    }
    MakeColourStorage(other);
    if (glGetError() != GL_NO_ERROR) {
      other.reset();
      return false;
    }
  }
  std::swap(ownTexture_, other);
  texture_ = ownTexture_.get();
  return true;
}

// Only owned GL objects are reported to the device; a texture level's container texture is left
// alone.
Surface8::~Surface8() {
  if (ownTexture_ || renderbuffer_) device_->ForgetGlObject(ownTexture_.get(), renderbuffer_.get());
}

HRESULT Surface8::QueryInterface(REFIID riid, void** object) { return QueryOwn(riid, object, {&IID_IDirect3DSurface8}); }

// A level or back buffer lives as long as its container: its count is the container's.
ULONG Surface8::AddRef() { return container_ ? container_->AddRef() : PrivateDataChild::AddRef(); }
ULONG Surface8::Release() { return container_ ? container_->Release() : PrivateDataChild::Release(); }

// Checked in order: the container's own interface is returned directly. A device request, or any
// request on a standalone surface, yields the device, so a standalone asked for a texture gets
// E_NOINTERFACE. Anything else goes to the container's QueryInterface.
HRESULT Surface8::GetContainer(REFIID riid, void** out) {
  if (!out) return D3DERR_INVALIDCALL;
  if (container_ && containerIid_ && riid == *containerIid_) {
    container_->AddRef();
    *out = container_;
    return D3D_OK;
  }
  if (riid == IID_IDirect3DDevice8 || !container_) {
    // Standalone surfaces are contained by the device.
    if (riid != IID_IDirect3DDevice8) return E_NOINTERFACE;
    IDirect3DDevice8* d = DeviceInterface(device_);
    d->AddRef();
    *out = d;
    return D3D_OK;
  }
  return container_->QueryInterface(riid, out);
}

HRESULT Surface8::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = info_->format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->Size = LevelBytes(*info_, width_, height_);
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = width_;
  desc->Height = height_;
  return D3D_OK;
}

// Example with 4-pixel blocks on a level 10 wide: right 10 passes as the level edge, right 6
// fails, and left 2 fails.
bool Surface8::ValidRect(const RECT& r) const {
  if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top) return false;
  if (static_cast<UINT>(r.right) > width_ || static_cast<UINT>(r.bottom) > height_) return false;
  const LONG b = static_cast<LONG>(info_->blockSize);
  if (b > 1) {
    // Compressed rectangles go by whole blocks (a level edge may end a partial block).
    if (r.left % b || r.top % b) return false;
    if (r.right % b && static_cast<UINT>(r.right) != width_) return false;
    if (r.bottom % b && static_cast<UINT>(r.bottom) != height_) return false;
  }
  return true;
}

// The outputs are cleared first so every failure leaves a null pointer and zero pitch. Only one
// lock at a time is allowed, and depth-stencil surfaces cannot be locked.
HRESULT Surface8::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  locked->pBits = nullptr;
  locked->Pitch = 0;
  if (kind_ == Kind::DepthStencil) return D3DERR_INVALIDCALL;
  DeviceGlLock lock(device_);
  if (locked_) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
  const RECT r = rect ? *rect : whole;
  if (!ValidRect(r)) return D3DERR_INVALIDCALL;
  BYTE* base = nullptr;
  if (HasCpu()) {
    // A fresh CPU copy can still be locked when the device lock failed; only refreshing a stale
    // one needs GL.
    if (cpuStale_ && !lock.ok()) return D3DERR_INVALIDCALL;
    SyncCpu();
    base = cpu_.data();
  } else {
    if (!lock.ok()) return D3DERR_INVALIDCALL;
    // A GL-only surface (a render target) is read back whole while it is locked.
    lockBuffer_.resize(LevelBytes(*info_, width_, height_));
    const HRESULT hr = ReadRect(whole, lockBuffer_.data(), static_cast<INT>(Pitch()));
    if (FAILED(hr)) return hr;
    base = lockBuffer_.data();
  }
  locked->Pitch = static_cast<INT>(Pitch());
  // The pitch is the whole surface's, and the pointer is offset to the rectangle's first block.
  locked->pBits = base + Offset(r);
  locked_ = true;
  lockRect_ = r;
  lockFlags_ = flags;
  return D3D_OK;
}

// Read-only locks write nothing back. If the device lock fails, the lock is dropped and the
// changes are lost. Without a CPU copy, only the locked rectangle of the readback buffer is
// written to GL.
HRESULT Surface8::UnlockRect() {
  {
    DeviceGlLock lock(device_);
    if (!locked_) return D3DERR_INVALIDCALL;
    if (lockFlags_ & D3DLOCK_READONLY) {
      locked_ = false;
      lockBuffer_.clear();
      return D3D_OK;
    }
    if (!lock.ok()) {
      locked_ = false;
      return D3DERR_INVALIDCALL;
    }
    if (!HasCpu()) {
      locked_ = false;
      WriteRect(lockRect_, lockBuffer_.data() + Offset(lockRect_), static_cast<INT>(Pitch()));
      lockBuffer_.clear();
      return D3D_OK;
    }
  }
  // The surface stays locked while its bands go up, the device's lock taken for each band.
  const HRESULT sent = texture_ ? UploadRect(lockRect_) : D3D_OK;
  // The lock is taken again only to clear locked_. The upload's result, including E_ABORT, is
  // returned either way.
  DeviceGlLock lock(device_);
  locked_ = false;
  return sent;
}

// Counts in blocks: with 4-pixel blocks of 16 bytes, top 8 and left 12 give 2 * Pitch() + 48.
std::size_t Surface8::Offset(const RECT& r) const {
  const UINT b = info_->blockSize;
  return static_cast<std::size_t>(r.top / b) * Pitch() + static_cast<std::size_t>(r.left / b) * info_->blockBytes;
}

// Copies rows of blocks between the CPU copy and a caller's buffer.
void Surface8::CopyCpuRows(const RECT& r, BYTE* other, INT otherPitch, bool intoCpu) {
  // rows counts block rows and bytes is the rectangle's width in bytes. The caller's rows step by
  // its own pitch and ours by Pitch().
  const UINT rows = RowCount(*info_, static_cast<UINT>(r.bottom - r.top));
  const UINT bytes = RowPitch(*info_, static_cast<UINT>(r.right - r.left));
  BYTE* cpu = cpu_.data() + Offset(r);
  for (UINT y = 0; y < rows; ++y) {
    BYTE* theirs = other + static_cast<std::ptrdiff_t>(y) * otherPitch;
    BYTE* ours = cpu + static_cast<std::size_t>(y) * Pitch();
    if (intoCpu)
      std::memcpy(ours, theirs, bytes);
    else
      std::memcpy(theirs, ours, bytes);
  }
}

// With a CPU copy, it refreshes that copy and copies from it. Otherwise only uncompressed surfaces
// uploaded as BGRA8 work: GL's BGRA is read back and each row is converted to the surface format.
HRESULT Surface8::ReadRect(const RECT& r, BYTE* dst, INT dstPitch) {
  if (!ValidRect(r)) return D3DERR_INVALIDCALL;
  const UINT b = info_->blockSize;
  const UINT rows = RowCount(*info_, static_cast<UINT>(r.bottom - r.top));
  if (HasCpu()) {
    SyncCpu();
    CopyCpuRows(r, dst, dstPitch, false);
    return D3D_OK;
  }
  if (!texture_ || info_->upload != GlUpload::Bgra8 || b != 1) return D3DERR_INVALIDCALL;
  const UINT w = static_cast<UINT>(r.right - r.left);
  std::vector<BYTE> bgra(static_cast<std::size_t>(w) * rows * 4);
  device_->ReadColour(texture_, imageTarget_, level_, r, bgra.data());
  for (UINT y = 0; y < rows; ++y)
    RowFromBgra(*info_, bgra.data() + static_cast<std::size_t>(y) * w * 4, dst + static_cast<std::ptrdiff_t>(y) * dstPitch, w);
  return D3D_OK;
}

// With a CPU copy, the bytes land there first and are then uploaded if a texture exists. Otherwise
// each row is converted to BGRA and sent straight to GL, which unpacks it as tightly packed rows
// of w * 4 bytes.
HRESULT Surface8::WriteRect(const RECT& r, const BYTE* src, INT srcPitch) {
  if (!ValidRect(r)) return D3DERR_INVALIDCALL;
  const UINT b = info_->blockSize;
  const UINT rows = RowCount(*info_, static_cast<UINT>(r.bottom - r.top));
  if (HasCpu()) {
    // The cast is harmless here because intoCpu makes CopyCpuRows only read from src.
    CopyCpuRows(r, const_cast<BYTE*>(src), srcPitch, true);
    return texture_ ? UploadRect(r) : D3D_OK;
  }
  if (!texture_ || info_->upload != GlUpload::Bgra8 || b != 1) return D3DERR_INVALIDCALL;
  const UINT w = static_cast<UINT>(r.right - r.left);
  std::vector<BYTE> bgra(static_cast<std::size_t>(w) * rows * 4);
  for (UINT y = 0; y < rows; ++y)
    RowToBgra(*info_, src + static_cast<std::ptrdiff_t>(y) * srcPitch, bgra.data() + static_cast<std::size_t>(y) * w * 4, w);
  device_->BindScratchTexture(bindTarget_, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(imageTarget_, level_, r.left, r.top, static_cast<GLsizei>(w), static_cast<GLsizei>(rows), GL_BGRA,
                  GL_UNSIGNED_BYTE, bgra.data());
  return D3D_OK;
}

void Surface8::SyncCpu() {
  if (!cpuStale_) return;
  // The flag is cleared before the read, so a readback that writes nothing still leaves the copy
  // marked fresh.
  cpuStale_ = false;
  // Only A8R8G8B8 levels take GPU copies: their bytes are GL's BGRA as they stand.
  device_->ReadColour(texture_, imageTarget_, level_,
                      RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)}, cpu_.data());
}

HRESULT Surface8::UploadRect(const RECT& r) {
  // About this many bytes of GL texels a band: a millisecond or two of copying on a software
  // rasterizer.
  constexpr UINT kBandBytes = 1u << 20;
  const UINT b = info_->blockSize;
  const UINT w = static_cast<UINT>(r.right - r.left);
  // A band is a whole number of block rows and at least one. For w 256 with b 1 that is 1048576 /
  // 1024 = 1024 rows; for w 300 with b 4 it is 1048576 / 1200 = 873, rounded down to 872.
  const UINT rowsPerBand = std::max(b, kBandBytes / (w * 4) / b * b);
  // A8R8G8B8 and X8R8G8B8 copies are GL's BGRA as they stand (an X8 texture reads its alpha as
  // one whatever the byte holds); signed formats go up as they are; the rest is converted a
  // band at a time.
  const bool asStored = info_->upload != GlUpload::Bgra8 ||
                        ((info_->format == D3DFMT_A8R8G8B8 || info_->format == D3DFMT_X8R8G8B8) && b == 1);
  // Every format other than the three signed ones goes up as BGRA bytes.
  GLenum format = GL_BGRA, type = GL_UNSIGNED_BYTE;
  if (info_->upload == GlUpload::Snorm8x4) format = GL_RGBA, type = GL_BYTE;
  if (info_->upload == GlUpload::Snorm16x2) format = GL_RG, type = GL_SHORT;
  if (info_->upload == GlUpload::Snorm8x2) format = GL_RG, type = GL_BYTE;
  std::vector<BYTE> bgra;
  for (UINT top = static_cast<UINT>(r.top); top < static_cast<UINT>(r.bottom); top += rowsPerBand) {
    // Between bands, a load nobody wants any more gives up: its texture is let go unfinished.
    if (top > static_cast<UINT>(r.top) && win::WorkStopped("upload band")) return E_ABORT;
    const UINT rows = std::min(rowsPerBand, static_cast<UINT>(r.bottom) - top);
    const BYTE* pixels = nullptr;
    GLint rowLength = 0;
    UINT x = static_cast<UINT>(r.left), across = w, down = rows;
    if (asStored) {
      pixels = cpu_.data() + static_cast<std::size_t>(top) * Pitch() + static_cast<std::size_t>(r.left) * info_->blockBytes;
      // The source is the CPU copy itself, so GL must step rows by the level's full width.
      rowLength = static_cast<GLint>(width_);
    } else if (b == 1) {
      bgra.resize(static_cast<std::size_t>(w) * rows * 4);
      for (UINT y = 0; y < rows; ++y)
        RowToBgra(*info_, cpu_.data() + static_cast<std::size_t>(top + y) * Pitch() + r.left * info_->blockBytes,
                  bgra.data() + static_cast<std::size_t>(y) * w * 4, w);
      pixels = bgra.data();
    } else {
      // DXT: decoded by whole blocks, then cut to the level's edge.
      const UINT bx0 = x / 4, by0 = top / 4;
      const UINT bx1 = (static_cast<UINT>(r.right) + 3) / 4, by1 = (top + rows + 3) / 4;
      const UINT blocks = bx1 - bx0;
      const INT pitch = static_cast<INT>(blocks * 16);
      bgra.resize(static_cast<std::size_t>(pitch) * (by1 - by0) * 4);
      for (UINT by = by0; by < by1; ++by)
        DecodeDxtBlockRow(info_->format, cpu_.data() + by * Pitch() + bx0 * info_->blockBytes, blocks,
                          bgra.data() + static_cast<std::size_t>(by - by0) * 4 * pitch, pitch);
      x = bx0 * 4;
      across = std::min(blocks * 4, width_ - x);
      down = std::min((by1 - by0) * 4, height_ - top);
      rowLength = static_cast<GLint>(blocks * 4);
      pixels = bgra.data();
    }
    // The device lock is held only around each band's GL calls. If it fails partway, the earlier
    // bands stay uploaded.
    DeviceGlLock lock(device_);
    if (!lock.ok()) return D3DERR_INVALIDCALL;
    device_->BindScratchTexture(bindTarget_, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glTexSubImage2D(imageTarget_, level_, static_cast<GLint>(x), static_cast<GLint>(top), static_cast<GLsizei>(across),
                    static_cast<GLsizei>(down), format, type, pixels);
    // Row length is put back to its default so later unpacks read tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  return D3D_OK;
}

}  // namespace velmora::d3d8
