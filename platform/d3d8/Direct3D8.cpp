/*
 * Implements the IDirect3D8 factory over OpenGL. Direct3DCreate8 checks the SDK version, builds a
 * Direct3D8 and calls Initialize, which makes a throwaway EGL context just long enough to fill the
 * caps and read the GL renderer name into members, so later queries need no context. Each adapter
 * query accepts only ordinal 0 and answers from the fixed mode list, a fixed desktop mode or the
 * format table through FindFormat. CreateDevice passes the presentation parameters to a new
 * Device8 and releases it again if its Initialize fails.
 */
#include "d3d8/Direct3D8.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>

#include "d3d8/Device8.h"
#include "d3d8/EglContext.h"
#include "d3d8/Formats.h"

namespace velmora::d3d8 {
namespace {

struct Mode {
  UINT w, h;
};
constexpr Mode kModes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
constexpr D3DFORMAT kModeFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
// Twelve modes: six resolutions for each of the two formats; EnumAdapterModes depends on this
// factor of 2 matching the length of kModeFormats.
constexpr UINT kModeCount = sizeof(kModes) / sizeof(kModes[0]) * 2;

// The desktop formats CheckDeviceType accepts: the two enumerated ones plus X1R5G5B5.
bool DisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5; }

}  // namespace

// Needs a current GL context. It reads texture size, point range and anisotropy from that context
// and fixes the rest; the memset leaves every field not assigned below at zero, and the locals'
// starting values stand if a query does not write them.
void FillCapsFromContext(D3DCAPS8* c) {
  std::memset(c, 0, sizeof(*c));
  GLint maxTex = 2048, maxCube = 2048;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &maxCube);
  GLfloat pointRange[2] = {1.0f, 1.0f};
  glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
  GLfloat aniso = 1.0f;
  // Without the extension aniso stays 1, which drops the anisotropic raster and filter bits below
  // and reports MaxAnisotropy as 1.
  if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);

  c->DeviceType = D3DDEVTYPE_HAL;
  c->AdapterOrdinal = 0;
  c->Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
  c->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  c->DevCaps = D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
               D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
               D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
               D3DDEVCAPS_PUREDEVICE;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                         D3DPMISCCAPS_BLENDOP;
  c->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_COLORPERSPECTIVE |
                  D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_ANTIALIASEDGES | (aniso > 1.0f ? D3DPRASTERCAPS_ANISOTROPY : 0);
  c->ZCmpCaps = c->AlphaCmpCaps = 0xFF;
  c->SrcBlendCaps = c->DestBlendCaps = 0x1FFF;
  c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                   D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  c->TextureFilterCaps = c->CubeTextureFilterCaps =
      D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
      D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR |
      (aniso > 1.0f ? D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC : 0);
  c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  c->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
  c->MaxTextureWidth = c->MaxTextureHeight = static_cast<DWORD>(maxTex);
  c->MaxTextureRepeat = 8192;
  c->MaxTextureAspectRatio = static_cast<DWORD>(maxTex);
  c->MaxAnisotropy = static_cast<DWORD>(aniso);
  c->MaxVertexW = 1e10f;
  c->GuardBandLeft = c->GuardBandTop = -8192.0f;
  c->GuardBandRight = c->GuardBandBottom = 8192.0f;
  c->StencilCaps = 0xFF;
  c->FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  c->TextureOpCaps = 0x03FFFFFF & ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE | D3DTEXOPCAPS_PREMODULATE);
  c->MaxTextureBlendStages = 8;
  c->MaxSimultaneousTextures = 8;
  c->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                            D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c->MaxActiveLights = 8;
  c->MaxUserClipPlanes = 0;
  c->MaxVertexBlendMatrices = 0;
  c->MaxPointSize = pointRange[1];
  c->MaxPrimitiveCount = 0xFFFFF;
  c->MaxVertexIndex = 0xFFFFFF;
  c->MaxStreams = 16;
  c->MaxStreamStride = 255;
  c->VertexShaderVersion = D3DVS_VERSION(1, 1);
  c->MaxVertexShaderConst = 96;
  c->PixelShaderVersion = D3DPS_VERSION(1, 4);
  c->MaxPixelShaderValue = 8.0f;
  (void)maxCube;
}

// The probe lives only for this call: Release makes it no longer current and its destructor
// destroys it on return. A null GL_RENDERER string falls back to "OpenGL".
bool Direct3D8::Initialize(std::string* error) {
  EglContext probe;
  if (!probe.Create()) {
    if (error) *error = probe.error();
    return false;
  }
  FillCapsFromContext(&caps_);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  renderer_ = renderer ? renderer : "OpenGL";
  probe.Release();
  return true;
}

// Only IID_IDirect3D8 is answered, adding a reference as COM requires; any other id clears *object
// and fails.
HRESULT Direct3D8::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IDirect3D8) {
    *object = static_cast<IDirect3D8*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// left is the count produced by the atomic decrement itself, so only the call that brings it to
// zero deletes the object.
ULONG Direct3D8::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Flags are ignored. snprintf truncates to each fixed field and terminates it; the description is
// the renderer name read at Initialize.
HRESULT Direct3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
  std::memset(id, 0, sizeof(*id));
  std::snprintf(id->Driver, sizeof(id->Driver), "%s", "velmora_d3d8");
  std::snprintf(id->Description, sizeof(id->Description), "%s", renderer_.c_str());
  id->WHQLLevel = 0;
  return D3D_OK;
}

UINT Direct3D8::GetAdapterModeCount(UINT adapter) { return adapter == 0 ? kModeCount : 0; }

// Modes run through every resolution for the first format, then again for the second. With six per
// format, mode 7 gives kModes[1], 800x600, in kModeFormats[1], R5G6B5.
HRESULT Direct3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter != 0 || !out || mode >= kModeCount) return D3DERR_INVALIDCALL;
  const UINT perFormat = kModeCount / 2;
  out->Width = kModes[mode % perFormat].w;
  out->Height = kModes[mode % perFormat].h;
  out->RefreshRate = 60;
  out->Format = kModeFormats[mode / perFormat];
  return D3D_OK;
}

// A fixed 1920x1080 X8R8G8B8 mode at 60 Hz, whatever the real display is.
HRESULT Direct3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  out->Width = 1920;
  out->Height = 1080;
  out->RefreshRate = 60;
  out->Format = D3DFMT_X8R8G8B8;
  return D3D_OK;
}

// Device type and windowed flag are ignored; the back-buffer format must be in the table and
// usable as a render target.
HRESULT Direct3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT back, BOOL) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (!DisplayFormat(display)) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = FindFormat(back);
  return info && info->renderTarget ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The adapter format is ignored. Buffers are judged by data format alone, volumes are always
// refused, and everything else must be in the table.
HRESULT Direct3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type,
                                     D3DFORMAT check) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type == D3DRTYPE_VERTEXBUFFER) return check == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (type == D3DRTYPE_INDEXBUFFER)
    return check == D3DFMT_INDEX16 || check == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (type == D3DRTYPE_VOLUME || type == D3DRTYPE_VOLUMETEXTURE) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = FindFormat(check);
  if (!info) return D3DERR_NOTAVAILABLE;
  // Depth formats pass only as depth-stencil surfaces; the next line refuses them for any other
  // usage.
  if (usage & D3DUSAGE_DEPTHSTENCIL) return info->depth && type == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (info->depth) return D3DERR_NOTAVAILABLE;
  if ((usage & D3DUSAGE_RENDERTARGET) && !info->renderTarget) return D3DERR_NOTAVAILABLE;
  // A listed non-depth format passes for plain use, and for render-target use when the table
  // allows it.
  return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE type) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  return type == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Any listed render-target format pairs with any listed depth format.
HRESULT Direct3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT target, D3DFORMAT depth) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  const FormatInfo* t = FindFormat(target);
  const FormatInfo* d = FindFormat(depth);
  return t && t->renderTarget && d && d->depth ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The stored caps, but with the device type the caller asked about.
HRESULT Direct3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  caps->DeviceType = type;
  return D3D_OK;
}

// *out is cleared first so each later failure leaves the caller with null.
HRESULT Direct3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (adapter != 0 || !pp) return D3DERR_INVALIDCALL;
  auto* device = new Device8(this, adapter, type, focus, behavior);
  std::string error;
  // On failure the message goes to stderr, the new device's reference is released and its HRESULT
  // is returned unchanged.
  const HRESULT hr = device->Initialize(pp, &error);
  if (FAILED(hr)) {
    std::fprintf(stderr, "velmora_d3d8: CreateDevice failed: %s\n", error.c_str());
    device->Release();
    return hr;
  }
  *out = device;
  return D3D_OK;
}

}  // namespace velmora::d3d8

// A wrong SDK version returns null without creating anything; if Initialize fails the factory's
// only reference is released, deleting it.
IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  auto* d3d = new velmora::d3d8::Direct3D8();
  std::string error;
  if (!d3d->Initialize(&error)) {
    std::fprintf(stderr, "velmora_d3d8: no OpenGL 3.3 context: %s\n", error.c_str());
    d3d->Release();
    return nullptr;
  }
  return d3d;
}
