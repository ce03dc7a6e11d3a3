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
  // faces is 1 or 6; the context must be current.
  TextureStorage(Device8* device, IUnknown* owner, const GUID* ownerIid, UINT width, UINT height, UINT levels,
                 UINT faces, DWORD usage, const FormatInfo* info, D3DPOOL pool);
  ~TextureStorage();
  GLuint name() const { return texture_.get(); }
  GLenum bindTarget() const { return bindTarget_; }
  UINT levels() const { return levels_; }
  Surface8* surface(UINT face, UINT level) const;
  DWORD lod = 0;

  static UINT FullChain(UINT width, UINT height);

 private:
  Device8* device_;
  GlTexture texture_;
  GLenum bindTarget_;
  UINT levels_;
  UINT faces_;
  std::vector<std::unique_ptr<Surface8>> surfaces_;
};

class Texture8 final : public DeviceChild<IDirect3DTexture8>, public TextureBase {
 public:
  Texture8(Device8* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo* info,
           D3DPOOL pool);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return GetDeviceImpl(ppDevice); }
  HRESULT SetPrivateData(REFGUID g, const void* d, DWORD n, DWORD f) override { return privateData_.Set(g, d, n, f); }
  HRESULT GetPrivateData(REFGUID g, void* d, DWORD* n) override { return privateData_.Get(g, d, n); }
  HRESULT FreePrivateData(REFGUID g) override { return privateData_.Free(g); }
  DWORD SetPriority(DWORD p) override { return std::exchange(priority_, p); }
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return storage_->lod; }
  DWORD GetLevelCount() override { return storage_->levels(); }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
  HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect(UINT Level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

  GLuint glName() const override { return storage_->name(); }
  GLenum glBindTarget() const override { return GL_TEXTURE_2D; }
  TextureStorage& storage() { return *storage_; }

 private:
  std::unique_ptr<TextureStorage> storage_;
  DWORD priority_ = 0;
};

class CubeTexture8 final : public DeviceChild<IDirect3DCubeTexture8>, public TextureBase {
 public:
  CubeTexture8(Device8* device, UINT edge, UINT levels, DWORD usage, const FormatInfo* info, D3DPOOL pool);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return GetDeviceImpl(ppDevice); }
  HRESULT SetPrivateData(REFGUID g, const void* d, DWORD n, DWORD f) override { return privateData_.Set(g, d, n, f); }
  HRESULT GetPrivateData(REFGUID g, void* d, DWORD* n) override { return privateData_.Get(g, d, n); }
  HRESULT FreePrivateData(REFGUID g) override { return privateData_.Free(g); }
  DWORD SetPriority(DWORD p) override { return std::exchange(priority_, p); }
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return storage_->lod; }
  DWORD GetLevelCount() override { return storage_->levels(); }
  HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface8** ppCubeMapSurface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                   DWORD Flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }

  GLuint glName() const override { return storage_->name(); }
  GLenum glBindTarget() const override { return GL_TEXTURE_CUBE_MAP; }
  TextureStorage& storage() { return *storage_; }

 private:
  std::unique_ptr<TextureStorage> storage_;
  DWORD priority_ = 0;
};

}  // namespace velmora::d3d8
