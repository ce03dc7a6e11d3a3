#include "d3d8/StateBlock8.h"

#include <cstring>

namespace velmora::d3d8 {
namespace {

// Render states of the pixel pipeline; the rest belong to the vertex pipeline.
constexpr DWORD kPixelRenderStates[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_LINEPATTERN, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZFUNC, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY,
    D3DRS_EDGEANTIALIAS, D3DRS_ZBIAS, D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS, D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR, D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2, D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5,
    D3DRS_WRAP6, D3DRS_WRAP7, D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP};

bool IsPixelRenderState(DWORD s) {
  for (DWORD p : kPixelRenderStates)
    if (p == s) return true;
  return false;
}

bool IsValidRenderState(DWORD s) {
  // The numbers Direct3D 8 uses; the gaps are not states.
  return (s >= 7 && s <= 10) || (s >= 14 && s <= 16) || (s >= 19 && s <= 20) || (s >= 22 && s <= 30) ||
         (s >= 34 && s <= 38) || s == 40 || (s >= 47 && s <= 48) || (s >= 52 && s <= 60) || (s >= 128 && s <= 137) ||
         (s >= 139 && s <= 143) || (s >= 145 && s <= 148) || (s >= 151 && s <= 168) || (s >= 170 && s <= 173);
}

template <class T>
void Hold(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

}  // namespace

StateBlock8::~StateBlock8() {
  for (auto*& t : textures_) Hold<IDirect3DBaseTexture8>(t, nullptr);
  for (auto*& s : streams_) Hold<IDirect3DVertexBuffer8>(s, nullptr);
  Hold<IDirect3DIndexBuffer8>(indices_, nullptr);
}

void StateBlock8::Select(D3DSTATEBLOCKTYPE type) {
  const bool pixel = type == D3DSBT_ALL || type == D3DSBT_PIXELSTATE;
  const bool vertex = type == D3DSBT_ALL || type == D3DSBT_VERTEXSTATE;
  for (DWORD s = 0; s < D3DRS_STATE_COUNT; ++s)
    if (IsValidRenderState(s) && (IsPixelRenderState(s) ? pixel : vertex)) rsMask_.set(s);
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = D3DTSS_COLOROP; t < D3DTSS_STATE_COUNT; ++t) {
      if (t == 12) continue;  // not a stage state
      const bool vertexState = t == D3DTSS_TEXCOORDINDEX || t == D3DTSS_TEXTURETRANSFORMFLAGS;
      if (vertexState ? vertex : pixel) tssMask_[st].set(t);
    }
  if (pixel) {
    hasPixelShader_ = true;
    psMask_.set();
  }
  if (vertex) {
    hasVertexShader_ = true;
    vsMask_.set();
    allLights_ = true;
  }
  if (type == D3DSBT_ALL) {
    allTransforms_ = true;
    hasViewport_ = hasMaterial_ = true;
    textureMask_.set();
    streamMask_.set();
    hasIndices_ = true;
  }
}

void StateBlock8::RenderState(DWORD s, DWORD v) {
  if (s >= D3DRS_STATE_COUNT) return;
  rsMask_.set(s);
  rs_[s] = v;
}
void StateBlock8::StageState(DWORD stage, DWORD type, DWORD v) {
  if (stage >= kMaxStages || type >= D3DTSS_STATE_COUNT) return;
  tssMask_[stage].set(type);
  tss_[stage][type] = v;
}
void StateBlock8::Transform(DWORD s, const D3DMATRIX& m) { transforms_[s] = m; }
void StateBlock8::Viewport(const D3DVIEWPORT8& v) {
  hasViewport_ = true;
  viewport_ = v;
}
void StateBlock8::Material(const D3DMATERIAL8& m) {
  hasMaterial_ = true;
  material_ = m;
}
void StateBlock8::Light(DWORD index, const D3DLIGHT8& l) { lights_[index] = l; }
void StateBlock8::LightEnable(DWORD index, bool enable) { lightEnables_[index] = enable; }
void StateBlock8::Texture(DWORD stage, IDirect3DBaseTexture8* t) {
  if (stage >= kMaxStages) return;
  textureMask_.set(stage);
  Hold(textures_[stage], t);
}
void StateBlock8::VertexShader(DWORD h) {
  hasVertexShader_ = true;
  vertexShader_ = h;
}
void StateBlock8::PixelShader(DWORD h) {
  hasPixelShader_ = true;
  pixelShader_ = h;
}
void StateBlock8::VertexConstants(DWORD reg, const float* data, DWORD count) {
  for (DWORD i = 0; i < count && reg + i < kVertexConstants; ++i) {
    vsMask_.set(reg + i);
    std::memcpy(vsConst_[reg + i], data + 4 * i, 16);
  }
}
void StateBlock8::PixelConstants(DWORD reg, const float* data, DWORD count) {
  for (DWORD i = 0; i < count && reg + i < kPixelConstants; ++i) {
    psMask_.set(reg + i);
    std::memcpy(psConst_[reg + i], data + 4 * i, 16);
  }
}
void StateBlock8::Stream(DWORD stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  if (stream >= 16) return;
  streamMask_.set(stream);
  Hold(streams_[stream], buffer);
  strides_[stream] = stride;
}
void StateBlock8::Indices(IDirect3DIndexBuffer8* buffer, UINT base) {
  hasIndices_ = true;
  Hold(indices_, buffer);
  baseVertex_ = base;
}

void StateBlock8::Capture(IDirect3DDevice8* d) {
  for (DWORD s = 0; s < D3DRS_STATE_COUNT; ++s)
    if (rsMask_.test(s)) d->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &rs_[s]);
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = 0; t < D3DTSS_STATE_COUNT; ++t)
      if (tssMask_[st].test(t)) d->GetTextureStageState(st, static_cast<D3DTEXTURESTAGESTATETYPE>(t), &tss_[st][t]);
  if (allTransforms_) {
    for (DWORD s : {2u, 3u, 256u}) transforms_[s] = {};
    for (DWORD s = D3DTS_TEXTURE0; s <= D3DTS_TEXTURE7; ++s) transforms_[s] = {};
  }
  for (auto& [s, m] : transforms_) d->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s), &m);
  if (hasViewport_) d->GetViewport(&viewport_);
  if (hasMaterial_) d->GetMaterial(&material_);
  if (allLights_)
    for (DWORD i = 0; i < 8; ++i) {
      D3DLIGHT8 l{};
      BOOL on = FALSE;
      if (SUCCEEDED(d->GetLight(i, &l))) lights_[i] = l;
      if (SUCCEEDED(d->GetLightEnable(i, &on))) lightEnables_[i] = on != FALSE;
    }
  for (auto& [i, l] : lights_) d->GetLight(i, &l);
  for (auto& [i, on] : lightEnables_) {
    BOOL b = FALSE;
    d->GetLightEnable(i, &b);
    on = b != FALSE;
  }
  for (DWORD st = 0; st < kMaxStages; ++st)
    if (textureMask_.test(st)) {
      IDirect3DBaseTexture8* t = nullptr;
      d->GetTexture(st, &t);
      Hold(textures_[st], t);
      if (t) t->Release();
    }
  if (hasVertexShader_) d->GetVertexShader(&vertexShader_);
  if (hasPixelShader_) d->GetPixelShader(&pixelShader_);
  for (DWORD r = 0; r < kVertexConstants; ++r)
    if (vsMask_.test(r)) d->GetVertexShaderConstant(r, vsConst_[r], 1);
  for (DWORD r = 0; r < kPixelConstants; ++r)
    if (psMask_.test(r)) d->GetPixelShaderConstant(r, psConst_[r], 1);
  for (DWORD s = 0; s < 16; ++s)
    if (streamMask_.test(s)) {
      IDirect3DVertexBuffer8* b = nullptr;
      d->GetStreamSource(s, &b, &strides_[s]);
      Hold(streams_[s], b);
      if (b) b->Release();
    }
  if (hasIndices_) {
    IDirect3DIndexBuffer8* b = nullptr;
    d->GetIndices(&b, &baseVertex_);
    Hold(indices_, b);
    if (b) b->Release();
  }
}

void StateBlock8::Apply(IDirect3DDevice8* d) const {
  for (DWORD s = 0; s < D3DRS_STATE_COUNT; ++s)
    if (rsMask_.test(s)) d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s), rs_[s]);
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = 0; t < D3DTSS_STATE_COUNT; ++t)
      if (tssMask_[st].test(t)) d->SetTextureStageState(st, static_cast<D3DTEXTURESTAGESTATETYPE>(t), tss_[st][t]);
  for (const auto& [s, m] : transforms_) d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s), &m);
  if (hasViewport_) d->SetViewport(&viewport_);
  if (hasMaterial_) d->SetMaterial(&material_);
  for (const auto& [i, l] : lights_) d->SetLight(i, &l);
  for (const auto& [i, on] : lightEnables_) d->LightEnable(i, on ? TRUE : FALSE);
  for (DWORD st = 0; st < kMaxStages; ++st)
    if (textureMask_.test(st)) d->SetTexture(st, textures_[st]);
  if (hasVertexShader_) d->SetVertexShader(vertexShader_);
  if (hasPixelShader_) d->SetPixelShader(pixelShader_);
  for (DWORD r = 0; r < kVertexConstants; ++r)
    if (vsMask_.test(r)) d->SetVertexShaderConstant(r, vsConst_[r], 1);
  for (DWORD r = 0; r < kPixelConstants; ++r)
    if (psMask_.test(r)) d->SetPixelShaderConstant(r, psConst_[r], 1);
  for (DWORD s = 0; s < 16; ++s)
    if (streamMask_.test(s)) d->SetStreamSource(s, streams_[s], strides_[s]);
  if (hasIndices_) d->SetIndices(indices_, baseVertex_);
}

}  // namespace velmora::d3d8
