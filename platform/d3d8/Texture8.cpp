#include "d3d8/Texture8.h"

#include "d3d8/Device8.h"
#include "win/workstop.h"

namespace velmora::d3d8 {
namespace {

void InternalFormat(const FormatInfo& info, GLenum* internal, GLenum* format, GLenum* type) {
  switch (info.upload) {
    case GlUpload::Snorm8x4:
      *internal = GL_RGBA8_SNORM, *format = GL_RGBA, *type = GL_BYTE;
      break;
    case GlUpload::Snorm16x2:
      *internal = GL_RG16_SNORM, *format = GL_RG, *type = GL_SHORT;
      break;
    case GlUpload::Snorm8x2:
      *internal = GL_RG8_SNORM, *format = GL_RG, *type = GL_BYTE;
      break;
    default:
      *internal = GL_RGBA8, *format = GL_BGRA, *type = GL_UNSIGNED_BYTE;
      break;
  }
}

}  // namespace

UINT TextureStorage::FullChain(UINT width, UINT height) {
  UINT n = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++n;
  }
  return n;
}

TextureStorage::TextureStorage(Device8* device, IUnknown* owner, const GUID* ownerIid, UINT width, UINT height,
                               UINT levels, UINT faces, DWORD usage, const FormatInfo* info, D3DPOOL pool)
    : device_(device),
      bindTarget_(faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D),
      levels_(levels),
      faces_(faces) {
  // Made in pieces, each under the device's lock on its own: the GL name, then the storage of
  // one level at a time (the first level of a large texture may take a while to allocate). The
  // level surfaces and their CPU copies need no context.
  {
    DeviceGlLock lock(device);
    if (!lock.ok()) {
      made_ = D3DERR_INVALIDCALL;
      return;
    }
    texture_ = GlTexture(device->glCounter());
    device->BindScratchTexture(bindTarget_, texture_.get());
    glTexParameteri(bindTarget_, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(bindTarget_, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // Channels a format lacks read as 1, as Direct3D samples them.
    if (!info->hasAlpha) glTexParameteri(bindTarget_, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    if (info->upload == GlUpload::Snorm16x2 || info->upload == GlUpload::Snorm8x2)
      glTexParameteri(bindTarget_, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  }
  const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0;
  for (UINT face = 0; face < faces; ++face) {
    UINT w = width, h = height;
    for (UINT level = 0; level < levels; ++level) {
      Surface8::Params p;
      p.kind = Surface8::Kind::TextureLevel;
      p.info = info;
      p.width = w;
      p.height = h;
      p.usage = usage;
      p.pool = pool;
      p.container = owner;
      p.containerIid = ownerIid;
      p.texture = texture_.get();
      p.bindTarget = bindTarget_;
      p.imageTarget = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
      p.level = static_cast<GLint>(level);
      p.cpuCopy = !target;
      surfaces_.push_back(std::make_unique<Surface8>(device, p));
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
  }
  GLenum internal, format, type;
  InternalFormat(*info, &internal, &format, &type);
  // A load in the background makes the storage on the loader context, away from the device's
  // lock: the driver clears the memory of a new texture as it makes it, which for a large one
  // takes longer than many frames and may not be cut into pieces.
  if (DeviceMutex::InBackgroundWork() && device->OnLoaderContext([&] {
        // A load given up while it waited for the loader context makes no storage: the next
        // load is not to wait behind it.
        if (win::WorkStopped("texture storage")) {
          made_ = E_ABORT;
          return;
        }
        glBindTexture(bindTarget_, texture_.get());
        GlOutOfMemory();
        glTexStorage2D(bindTarget_, static_cast<GLsizei>(levels), internal, static_cast<GLsizei>(width),
                       static_cast<GLsizei>(height));
        for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
          made_ = e == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
        glBindTexture(bindTarget_, 0);
        glFinish();  // whole before the device's context uses it
      }))
    return;
  for (const auto& s : surfaces_) {
    // A load nobody wants any more gives up between levels; the texture goes unmade.
    if (s != surfaces_.front() && win::WorkStopped("texture storage")) {
      made_ = E_ABORT;
      return;
    }
    DeviceGlLock lock(device);
    if (!lock.ok()) {
      made_ = D3DERR_INVALIDCALL;
      return;
    }
    GlOutOfMemory();
    device->BindScratchTexture(bindTarget_, texture_.get());
    glTexImage2D(s->glImageTarget(), s->glLevel(), static_cast<GLint>(internal), static_cast<GLsizei>(s->width()),
                 static_cast<GLsizei>(s->height()), 0, format, type, nullptr);
    if (GlOutOfMemory()) {
      made_ = D3DERR_OUTOFVIDEOMEMORY;
      return;
    }
  }
}

TextureStorage::~TextureStorage() {
  surfaces_.clear();
  device_->ForgetGlObject(texture_.get(), 0);
}

DWORD TextureStorage::SetLod(DWORD wanted) {
  const DWORD old = lod;
  lod = wanted < levels_ ? wanted : levels_ - 1;
  DeviceGlLock lock(device_);
  if (lock.ok()) {
    device_->BindScratchTexture(bindTarget_, texture_.get());
    glTexParameteri(bindTarget_, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(lod));
  }
  return old;
}

Surface8* TextureStorage::surface(UINT face, UINT level) const {
  if (face >= faces_ || level >= levels_) return nullptr;
  return surfaces_[face * levels_ + level].get();
}

namespace {

HRESULT HandOut(Surface8* s, IDirect3DSurface8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!s) return D3DERR_INVALIDCALL;
  s->AddRef();
  *out = s;
  return D3D_OK;
}

}  // namespace

// ---- Texture8

Texture8::Texture8(Device8* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo* info,
                   D3DPOOL pool)
    : TextureCommon(device, pool) {
  storage_ = std::make_unique<TextureStorage>(device, this, &IID_IDirect3DTexture8, width, height, levels, 1, usage,
                                              info, pool);
}

HRESULT Texture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** out) { return HandOut(storage_->surface(0, level), out); }

HRESULT Texture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  Surface8* s = storage_->surface(0, level);
  return s ? s->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT Texture8::UnlockRect(UINT level) {
  Surface8* s = storage_->surface(0, level);
  return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

// ---- CubeTexture8

CubeTexture8::CubeTexture8(Device8* device, UINT edge, UINT levels, DWORD usage, const FormatInfo* info,
                           D3DPOOL pool)
    : TextureCommon(device, pool) {
  storage_ = std::make_unique<TextureStorage>(device, this, &IID_IDirect3DCubeTexture8, edge, edge, levels, 6, usage,
                                              info, pool);
}

HRESULT CubeTexture8::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** out) {
  return HandOut(storage_->surface(face, level), out);
}

HRESULT CubeTexture8::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                               DWORD flags) {
  Surface8* s = storage_->surface(face, level);
  return s ? s->LockRect(locked, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT CubeTexture8::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  Surface8* s = storage_->surface(face, level);
  return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
}

}  // namespace velmora::d3d8
