// Textures: 2D textures with mip levels and cube textures, plain or render targets. Each level
// is a Surface8 that shares the texture's reference count.
#pragma once

#include <memory>
#include <vector>

#include "d3d8/DeviceChild.h"
#include "d3d8/Formats.h"
#include "d3d8/GlObjects.h"
#include "d3d8/Surface8.h"

namespace velmora::d3d8 {

// What the device needs of a bound texture.
class TextureBase {
 public:
  virtual GLuint glName() const = 0;
  virtual GLenum glBindTarget() const = 0;

 protected:
  ~TextureBase() = default;
};

// The GL texture and level surfaces that 2D and cube textures share.
class TextureStorage {
 public:
  // faces is 1 or 6; takes the device's lock itself, a piece at a time (see made()).
  TextureStorage(Device8* device, IUnknown* owner, const GUID* ownerIid, UINT width, UINT height, UINT levels,
                 UINT faces, DWORD usage, const FormatInfo* info, D3DPOOL pool);
  ~TextureStorage();
  // D3D_OK when the GL gave the texture all its storage, else why not.
  HRESULT made() const { return made_; }
  GLuint name() const { return texture_.get(); }
  GLenum bindTarget() const { return bindTarget_; }
  UINT levels() const { return levels_; }
  UINT faces() const { return faces_; }
  Surface8* surface(UINT face, UINT level) const;
  // The most detailed level drawn from; returns the one before.
  DWORD SetLod(DWORD lod);
  DWORD lod = 0;

  static UINT FullChain(UINT width, UINT height);

 private:
  Device8* device_;
  GlTexture texture_;
  GLenum bindTarget_;
  UINT levels_;
  UINT faces_;
  std::vector<std::unique_ptr<Surface8>> surfaces_;
  HRESULT made_ = D3D_OK;
};

// What 2D and cube textures share: identity, level count, LOD and level descriptions.
template <class Interface, D3DRESOURCETYPE Type, const GUID* Iid, GLenum Target>
class TextureCommon : public ResourceChild<Interface, Type>, public TextureBase {
 public:
  TextureCommon(Device8* device, D3DPOOL pool) : ResourceChild<Interface, Type>(device, pool) {}

  HRESULT QueryInterface(REFIID riid, void** object) override {
    return this->QueryOwn(riid, object, {Iid, &IID_IDirect3DBaseTexture8, &IID_IDirect3DResource8});
  }
  // The level of detail applies to managed textures only, as on Direct3D.
  DWORD SetLOD(DWORD lod) override {
    if (this->pool_ != D3DPOOL_MANAGED) return 0;
    return storage_->SetLod(lod);
  }
  DWORD GetLOD() override { return storage_->lod; }
  DWORD GetLevelCount() override { return storage_->levels(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    Surface8* s = storage_->surface(0, level);
    return s ? s->GetDesc(desc) : D3DERR_INVALIDCALL;
  }

  GLuint glName() const override { return storage_->name(); }
  GLenum glBindTarget() const override { return Target; }
  TextureStorage& storage() { return *storage_; }

 protected:
  std::unique_ptr<TextureStorage> storage_;
};

class Texture8 final
    : public TextureCommon<IDirect3DTexture8, D3DRTYPE_TEXTURE, &IID_IDirect3DTexture8, GL_TEXTURE_2D> {
 public:
  Texture8(Device8* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo* info,
           D3DPOOL pool);

  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class CubeTexture8 final
    : public TextureCommon<IDirect3DCubeTexture8, D3DRTYPE_CUBETEXTURE, &IID_IDirect3DCubeTexture8,
                           GL_TEXTURE_CUBE_MAP> {
 public:
  CubeTexture8(Device8* device, UINT edge, UINT levels, DWORD usage, const FormatInfo* info, D3DPOOL pool);

  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface8** ppCubeMapSurface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                   DWORD Flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
};

}  // namespace velmora::d3d8
