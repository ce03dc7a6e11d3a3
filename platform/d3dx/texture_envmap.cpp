// The environment-map renderer: six faces rendered into a cube texture, or into a cube of its
// own that End projects into a sphere map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "d3dx/com_object.h"
#include "d3dx/image_core.h"
#include "d3dx/texture.h"

namespace {

// Render target, depth surface and viewport of the device are saved by BeginCube or BeginSphere,
// Face points rendering at one cube face, and End puts the saved ones back; the calls go Begin,
// then Face for each face drawn, then End, and a second Begin before End is refused.
class RenderToEnvMap final : public d3dx::ComObject<ID3DXRenderToEnvMap> {
 public:
  RenderToEnvMap(IDirect3DDevice8* device, const D3DXRTE_DESC& desc)
      : device_(d3dx::Ref<IDirect3DDevice8>::Share(device)), desc_(desc) {}

  HRESULT GetDevice(IDirect3DDevice8** ppDevice) override {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    device_.CopyTo(ppDevice);
    return D3D_OK;
  }
  HRESULT GetDesc(D3DXRTE_DESC* pDesc) override {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = desc_;
    return D3D_OK;
  }

  // Only the device state is recorded here; drawing goes straight into level 0 of the caller's
  // cube, and no sphere projection follows in End.
  HRESULT BeginCube(IDirect3DCubeTexture8* cube) override {
    if (!cube || active_) return D3DERR_INVALIDCALL;
    HRESULT hr = Begin();
    if (FAILED(hr)) return hr;
    target_ = d3dx::Ref<IDirect3DCubeTexture8>::Share(cube);
    return D3D_OK;
  }

  HRESULT BeginSphere(IDirect3DTexture8* texture) override {
    if (!texture || active_) return D3DERR_INVALIDCALL;
    // The cube of its own is made once, with one level of desc_ size and format, and kept across
    // passes until OnLostDevice; if Begin fails afterwards it stays for the next call.
    if (!ownCube_) {
      HRESULT hr = device_->CreateCubeTexture(desc_.Size, 1, D3DUSAGE_RENDERTARGET, desc_.Format, D3DPOOL_DEFAULT,
                                              ownCube_.Out());
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = Begin();
    if (FAILED(hr)) return hr;
    target_ = d3dx::Ref<IDirect3DCubeTexture8>::Share(ownCube_.get());
    sphere_ = d3dx::Ref<IDirect3DTexture8>::Share(texture);
    return D3D_OK;
  }

  // Only the cube and sphere forms are used by the system.
  HRESULT BeginHemisphere(IDirect3DTexture8*, IDirect3DTexture8*) override { return E_NOTIMPL; }
  HRESULT BeginParabolic(IDirect3DTexture8*, IDirect3DTexture8*) override { return E_NOTIMPL; }

  HRESULT Face(D3DCUBEMAP_FACES face) override {
    // Faces run from positive x to negative z (0 to 5); any larger value is refused, as is a call
    // outside Begin and End.
    if (!active_ || face > D3DCUBEMAP_FACE_NEGATIVE_Z) return D3DERR_INVALIDCALL;
    d3dx::Ref<IDirect3DSurface8> surface;
    HRESULT hr = target_->GetCubeMapSurface(face, 0, surface.Out());
    if (FAILED(hr)) return hr;
    // depth_ is null when the description asked for no depth buffer, so the face is then drawn
    // without one.
    hr = device_->SetRenderTarget(surface.get(), depth_.get());
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC d{};
    // The result is not checked; on failure d stays zeroed and the viewport is empty.
    target_->GetLevelDesc(0, &d);
    const D3DVIEWPORT8 vp{0, 0, d.Width, d.Height, 0.0f, 1.0f};
    return device_->SetViewport(&vp);
  }

  HRESULT End() override {
    if (!active_) return D3DERR_INVALIDCALL;
    HRESULT hr = D3D_OK;
    // The projection runs while the cube is still set up; its failure is returned, but the device
    // state is put back and the pass closed all the same.
    if (sphere_) hr = ProjectSphere();
    device_->SetRenderTarget(savedTarget_.get(), savedDepth_.get());
    device_->SetViewport(&savedViewport_);
    ReleaseBegin();
    return hr;
  }

  HRESULT OnLostDevice() override {
    // Ending an active pass first restores the device's own target and drops the references held
    // for it, before the default-pool surfaces go.
    if (active_) End();
    depth_.Reset();
    ownCube_.Reset();
    return D3D_OK;
  }
  HRESULT OnResetDevice() override { return D3D_OK; }  // everything is made again on demand

 private:
  ~RenderToEnvMap() override { OnLostDevice(); }

  HRESULT Begin() {
    // The depth surface is square, desc_.Size on each side, and made only on the first Begin that
    // needs it.
    if (desc_.DepthStencil && !depth_) {
      const HRESULT hr = device_->CreateDepthStencilSurface(desc_.Size, desc_.Size, desc_.DepthStencilFormat,
                                                            D3DMULTISAMPLE_NONE, depth_.Out());
      if (FAILED(hr)) return hr;
    }
    HRESULT hr = device_->GetRenderTarget(savedTarget_.Out());
    if (FAILED(hr)) return hr;
    // A device without a depth surface reports failure; null is kept so End restores it without
    // one.
    if (FAILED(device_->GetDepthStencilSurface(savedDepth_.Out()))) savedDepth_.Reset();  // none set
    device_->GetViewport(&savedViewport_);
    active_ = true;
    return D3D_OK;
  }

  void ReleaseBegin() {
    savedTarget_.Reset();
    savedDepth_.Reset();
    target_.Reset();
    sphere_.Reset();
    active_ = false;
  }

  // Draws the sphere map as a grid whose vertices carry the reflection direction each sphere
  // point stands for, sampled from the cube just rendered. The viewer looks along +z; the
  // middle of the map reflects straight back, its rim looks straight ahead.
  HRESULT ProjectSphere() {
    d3dx::Ref<IDirect3DSurface8> surface;
    HRESULT hr = sphere_->GetSurfaceLevel(0, surface.Out());
    if (FAILED(hr)) return hr;
    D3DSURFACE_DESC d{};
    surface->GetDesc(&d);
    // A sphere texture that is itself a render target is drawn into directly.
    if (d.Usage & D3DUSAGE_RENDERTARGET) return DrawSphere(surface.get(), d);
    // A sphere texture made without render-target use (the caller's fallback): draw into a
    // target of our own, then copy the picture over through a lockable image surface.
    d3dx::Ref<IDirect3DTexture8> rt;
    d3dx::Ref<IDirect3DSurface8> rtSurface, image;
    hr = device_->CreateTexture(d.Width, d.Height, 1, D3DUSAGE_RENDERTARGET, d.Format, D3DPOOL_DEFAULT, rt.Out());
    if (SUCCEEDED(hr)) hr = rt->GetSurfaceLevel(0, rtSurface.Out());
    if (SUCCEEDED(hr)) hr = DrawSphere(rtSurface.get(), d);
    if (SUCCEEDED(hr)) hr = device_->CreateImageSurface(d.Width, d.Height, d.Format, image.Out());
    // The picture is copied into a lockable system image because the render target itself is not
    // locked here.
    if (SUCCEEDED(hr)) hr = device_->CopyRects(rtSurface.get(), nullptr, 0, image.get(), nullptr);
    D3DLOCKED_RECT from{}, to{};
    if (SUCCEEDED(hr)) hr = image->LockRect(&from, nullptr, D3DLOCK_READONLY);
    // A failure anywhere before this point returns before either surface is locked.
    if (FAILED(hr)) return hr;
    hr = surface->LockRect(&to, nullptr, 0);
    if (SUCCEEDED(hr)) {
      // Rows are copied one at a time because the two pitches may differ; for example, a
      // 256-texel-wide A8R8G8B8 map copies 256 × 4 = 1024 bytes per row.
      const std::size_t rowBytes = std::size_t(d.Width) * (d3dx::BitsPerTexel(d.Format) / 8);
      for (UINT y = 0; y < d.Height; ++y)
        std::memcpy(static_cast<BYTE*>(to.pBits) + std::size_t(y) * to.Pitch,
                    static_cast<const BYTE*>(from.pBits) + std::size_t(y) * from.Pitch, rowBytes);
      surface->UnlockRect();
    }
    // The image is unlocked even when locking the sphere surface failed.
    image->UnlockRect();
    return hr;
  }

  // A state block of all device state is taken first and applied afterwards, so the states set
  // here do not outlast the drawing; if it cannot be made, block stays 0 and nothing is restored.
  HRESULT DrawSphere(IDirect3DSurface8* surface, const D3DSURFACE_DESC& d) {
    HRESULT hr;
    DWORD block = 0;
    device_->CreateStateBlock(D3DSBT_ALL, &block);
    hr = device_->SetRenderTarget(surface, nullptr);
    if (SUCCEEDED(hr)) {
      const D3DVIEWPORT8 vp{0, 0, d.Width, d.Height, 0.0f, 1.0f};
      device_->SetViewport(&vp);
      device_->SetRenderState(D3DRS_ZENABLE, FALSE);
      device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
      device_->SetRenderState(D3DRS_LIGHTING, FALSE);
      device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
      device_->SetPixelShader(0);
      // ownCube_ is the cube just rendered, since projection only happens after BeginSphere, which
      // sets target_ to it.
      device_->SetTexture(0, ownCube_.get());
      device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
      device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
      device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
      device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
      device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
      device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      device_->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      // Positions are already in screen space, and the one texture coordinate has three parts: the
      // cube lookup direction.
      device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
      const std::vector<Vertex> tris = SphereGrid(float(d.Width), float(d.Height));
      hr = device_->BeginScene();
      if (SUCCEEDED(hr)) {
        // A 32 × 32 grid gives 6144 vertices, so 2048 triangles.
        hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(tris.size() / 3), tris.data(), sizeof(Vertex));
        device_->EndScene();
      }
    }
    if (block) {
      device_->ApplyStateBlock(block);
      device_->DeleteStateBlock(block);
    }
    return hr;
  }

  struct Vertex {
    float x, y, z, rhw;
    float rx, ry, rz;
  };

  // Grid points i, j from 0 to 32 map to u, v in [0, 1] and to sphere coordinates sx, sy in [-1,
  // 1] with y pointing up; (sx, sy, nz) is the sphere normal there. At the centre (u = v = 0.5) nz
  // is 1 and the direction is (0, 0, -1); on the rim nz is 0 and it is (0, 0, 1).
  static std::vector<Vertex> SphereGrid(float width, float height) {
    constexpr int kCells = 32;
    auto at = [&](int i, int j) {
      const float u = float(i) / kCells, v = float(j) / kCells;
      float sx = 2.0f * u - 1.0f, sy = 1.0f - 2.0f * v;
      const float r2 = sx * sx + sy * sy;
      if (r2 > 1.0f) {  // beyond the rim: the rim's direction
        const float r = std::sqrt(r2);
        sx /= r, sy /= r;
      }
      const float nz = std::sqrt(std::max(0.0f, 1.0f - sx * sx - sy * sy));
      // Subtracting half a pixel lines texel centres up with pixel centres for pre-transformed
      // vertices; z and rhw are fixed because depth testing is off.
      return Vertex{u * width - 0.5f, v * height - 0.5f, 0.5f, 1.0f, 2.0f * nz * sx, 2.0f * nz * sy, 1.0f - 2.0f * nz * nz};
    };
    std::vector<Vertex> out;
    for (int j = 0; j < kCells; ++j) {
      for (int i = 0; i < kCells; ++i) {
        const Vertex a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), e = at(i + 1, j + 1);
        // Each cell becomes two triangles, a-b-c and c-b-e, sharing the b-c diagonal.
        out.insert(out.end(), {a, b, c, c, b, e});
      }
    }
    return out;
  }

  d3dx::Ref<IDirect3DDevice8> device_;
  D3DXRTE_DESC desc_;
  // depth_ and ownCube_ last across passes; target_, sphere_ and the saved state are held only
  // from Begin to End.
  d3dx::Ref<IDirect3DSurface8> depth_;
  d3dx::Ref<IDirect3DCubeTexture8> ownCube_;
  d3dx::Ref<IDirect3DCubeTexture8> target_;
  d3dx::Ref<IDirect3DTexture8> sphere_;
  d3dx::Ref<IDirect3DSurface8> savedTarget_;
  d3dx::Ref<IDirect3DSurface8> savedDepth_;
  D3DVIEWPORT8 savedViewport_{};
  bool active_ = false;
};

}  // namespace

HRESULT D3DXCreateRenderToEnvMap(IDirect3DDevice8* pDevice, UINT Size, D3DFORMAT Format, BOOL DepthStencil,
                                 D3DFORMAT DepthStencilFormat, ID3DXRenderToEnvMap** ppRenderToEnvMap) {
  // Only the device, the out pointer and a zero size are checked; no device call is made until the
  // first Begin.
  if (!pDevice || !ppRenderToEnvMap || Size == 0) return D3DERR_INVALIDCALL;
  *ppRenderToEnvMap = new RenderToEnvMap(pDevice, {Size, Format, DepthStencil, DepthStencilFormat});
  return D3D_OK;
}
