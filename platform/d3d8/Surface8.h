// A surface: a level (or cube face level) of a texture, a render target, a depth-stencil
// surface, an image surface in system memory, or a swap chain's back buffer.
#pragma once

#include <memory>
#include <vector>

#include "d3d8/DeviceChild.h"
#include "d3d8/Formats.h"
#include "d3d8/GlObjects.h"
#include "d3d8/PictureMemory.h"

namespace velmora::d3d8 {

class Surface8 final : public PrivateDataChild<IDirect3DSurface8> {
 public:
  enum class Kind { TextureLevel, RenderTarget, DepthStencil, Image, BackBuffer };

  struct Params {
    Kind kind = Kind::Image;
    const FormatInfo* info = nullptr;
    UINT width = 0;
    UINT height = 0;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    // Texture levels and back buffers: the object whose reference count the surface shares.
    IUnknown* container = nullptr;
    const GUID* containerIid = nullptr;
    // Texture levels: the container's GL texture.
    GLuint texture = 0;
    GLenum bindTarget = GL_TEXTURE_2D;
    GLenum imageTarget = GL_TEXTURE_2D;
    GLint level = 0;
    bool cpuCopy = false;
    bool counted = true;  // false for the device's own depth surface
  };

  // Makes the GL storage a standalone surface needs; the context must be current.
  explicit Surface8(Device8* device, const Params& params);
  ~Surface8() override;

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // IDirect3DSurface8
  HRESULT GetContainer(REFIID riid, void** ppContainer) override;
  HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
  HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
  HRESULT UnlockRect() override;

  // For the device.
  Kind kind() const { return kind_; }
  const FormatInfo& info() const { return *info_; }
  UINT width() const { return width_; }
  UINT height() const { return height_; }
  GLuint glTexture() const { return texture_; }
  GLenum glBindTarget() const { return bindTarget_; }
  // A colour surface held only by GL (render targets, back buffers): no CPU copy to keep.
  bool gpuOnly() const { return texture_ != 0 && cpu_.empty(); }
  // A level with a CPU copy whose GL texture may take a copy made on the GPU: the CPU copy is
  // then read back the next time something reads it, instead of on every copy.
  bool takesGpuCopies() const { return texture_ != 0 && HasCpu() && info_->format == D3DFMT_A8R8G8B8; }
  void MarkCpuStale() { cpuStale_ = true; }
  GLenum glImageTarget() const { return imageTarget_; }
  GLint glLevel() const { return level_; }
  GLuint glRenderbuffer() const { return renderbuffer_.get(); }
  bool isColourTarget() const { return texture_ != 0 && (usage_ & D3DUSAGE_RENDERTARGET); }
  bool locked() const { return locked_; }
  // Own reference count of a standalone surface (Reset checks that only the device holds it).
  ULONG ownRefs() const { return refs_; }

  // Render targets and back buffers: trades the GL storage with `other` (made like the
  // surface's own when empty), so that a presented picture is kept while the next frame is
  // drawn. False when the GL could not give the storage.
  bool SwapStorage(GlTexture& other);

  // Copies a block-aligned rectangle out of / into the surface, in the surface's own format.
  HRESULT ReadRect(const RECT& r, BYTE* dst, INT dstPitch);
  HRESULT WriteRect(const RECT& r, const BYTE* src, INT srcPitch);
  // Fills a rectangle of a colour surface with one BGRA colour (ColorFill-like helpers).
  bool ValidRect(const RECT& r) const;

 private:
  void MakeColourStorage(GlTexture& into);
  // Sends a rectangle of the CPU copy to GL in bands of rows, each under the device's lock on
  // its own, so that a large level never holds the device for long; D3DERR_INVALIDCALL when the
  // context could not be had, E_ABORT when the work was stopped between bands (win/workstop.h).
  HRESULT UploadRect(const RECT& r);
  std::size_t Offset(const RECT& r) const;  // of the rectangle's first block in a level's bytes
  void CopyCpuRows(const RECT& r, BYTE* other, INT otherPitch, bool intoCpu);
  bool HasCpu() const { return !cpu_.empty(); }
  // Brings a stale CPU copy up to what GL holds.
  void SyncCpu();
  UINT Pitch() const { return RowPitch(*info_, width_); }

  Kind kind_;
  const FormatInfo* info_;
  UINT width_;
  UINT height_;
  DWORD usage_;
  IUnknown* container_;
  const GUID* containerIid_;
  GLuint texture_ = 0;
  GLenum bindTarget_ = GL_TEXTURE_2D;
  GLenum imageTarget_ = GL_TEXTURE_2D;
  GLint level_ = 0;
  GlTexture ownTexture_;
  GlRenderbuffer renderbuffer_;
  PictureBytes cpu_;         // the CPU copy (what a lock returns) where one is kept
  PictureBytes lockBuffer_;  // a read-back of a GL-only surface while it is locked
  bool locked_ = false;
  bool cpuStale_ = false;  // GL holds newer pixels than the CPU copy
  RECT lockRect_{};
  DWORD lockFlags_ = 0;
};

}  // namespace velmora::d3d8
