/*
 * Keeps the device's Direct3D 8 state as plain values plus reference-holding bindings, and records
 * in dirty_ which state groups changed. Each setter compares with the stored value and marks its
 * group only on a real change. StateMask::Select builds the mask for a state-block type, and
 * CopyFrom applies a mask from another state through the same setters, so dirty bits and
 * references stay consistent. The destructor releases every binding.
 */
#include "d3d8/DeviceState.h"

#include <cstring>

#include "d3d8/Buffer8.h"
#include "d3d8/Surface8.h"

namespace velmora::d3d8 {
namespace {

// Direct3D keeps float render states in DWORD slots; memcpy copies the four bytes without aliasing
// the float.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Takes a reference to the new value before letting the old go; false when nothing changes.
template <class T>
bool Rebind(T*& slot, T* value) {
  // Rebinding the bound object leaves its reference count unchanged.
  if (slot == value) return false;
  if (value) value->AddRef();
  T* old = slot;
  // The slot is updated before the old object is released, so it never points at an object that
  // Release may have destroyed.
  slot = value;
  if (old) old->Release();
  return true;
}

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

// Values outside these ranges, such as 11 to 13, never enter a mask.
bool IsValidRenderState(DWORD s) {
  // The numbers Direct3D 8 uses; the gaps are not states.
  return (s >= 7 && s <= 10) || (s >= 14 && s <= 16) || (s >= 19 && s <= 20) || (s >= 22 && s <= 30) ||
         (s >= 34 && s <= 38) || s == 40 || (s >= 47 && s <= 48) || (s >= 52 && s <= 60) || (s >= 128 && s <= 137) ||
         (s >= 139 && s <= 143) || (s >= 145 && s <= 148) || (s >= 151 && s <= 168) || (s >= 170 && s <= 173);
}

}  // namespace

void StateMask::Select(D3DSTATEBLOCKTYPE type) {
  const bool pixel = type == D3DSBT_ALL || type == D3DSBT_PIXELSTATE;
  const bool vertex = type == D3DSBT_ALL || type == D3DSBT_VERTEXSTATE;
  // Each valid state goes to exactly one side, and D3DSBT_ALL takes both sides.
  for (DWORD s = 0; s < D3DRS_STATE_COUNT; ++s)
    if (IsValidRenderState(s) && (IsPixelRenderState(s) ? pixel : vertex)) renderStates.set(s);
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = D3DTSS_COLOROP; t < D3DTSS_STATE_COUNT; ++t) {
      if (t == 12) continue;  // not a stage state
      // Only the texture coordinate index and the transform flags belong to the vertex side; every
      // other stage state is a pixel state.
      const bool vertexState = t == D3DTSS_TEXCOORDINDEX || t == D3DTSS_TEXTURETRANSFORMFLAGS;
      if (vertexState ? vertex : pixel) stageStates[st].set(t);
    }
  if (pixel) {
    pixelShader = true;
    pixelConstants.set();
  }
  if (vertex) {
    vertexShader = true;
    vertexConstants.set();
    // CopyFrom turns this flag into the light indices that the source actually has.
    allLights = true;
  }
  // Transforms, viewport, material, textures, streams and indices are captured only by a block of
  // all states; the transforms are view, projection, world and the eight texture matrices.
  if (type == D3DSBT_ALL) {
    for (DWORD s : {DWORD{D3DTS_VIEW}, DWORD{D3DTS_PROJECTION}, DWORD{D3DTS_WORLD}}) transforms.insert(s);
    for (DWORD s = D3DTS_TEXTURE0; s <= D3DTS_TEXTURE7; ++s) transforms.insert(s);
    viewport = material = true;
    textures.set();
    streams.set();
    indices = true;
  }
}

DeviceState::~DeviceState() { ReleaseBindings(); }

void DeviceState::SetDefaults(bool autoDepth, float maxPointSize) {
  // Every state starts at zero, and only the nonzero defaults are written below.
  std::memset(rs, 0, sizeof(rs));
  rs[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
  // A maxPointSize of zero or less falls back to 64.
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(maxPointSize > 0 ? maxPointSize : 64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  rs[D3DRS_POSITIONORDER] = D3DORDER_CUBIC;
  rs[D3DRS_NORMALORDER] = D3DORDER_LINEAR;
  for (DWORD s = 0; s < kMaxStages; ++s) {
    DWORD* t = tss[s];
    std::memset(t, 0, sizeof(tss[s]));
    // Stage 0 modulates the texture with the current colour and takes alpha from the texture;
    // later stages start disabled, and stage s reads coordinate set s.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = s;
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  // A transform absent from the map reads as identity through Transform, so clearing the map
  // resets every matrix.
  transforms.clear();
  material = D3DMATERIAL8{};
  lights.clear();
  std::memset(clipPlanes, 0, sizeof(clipPlanes));
  vertexShader = 0;
  pixelShader = 0;
  dirty_ = kAllStateGroups;
}

void DeviceState::SetRenderState(DWORD state, DWORD value) {
  // state must be below D3DRS_STATE_COUNT; the index is not checked here.
  if (rs[state] == value) return;
  rs[state] = value;
  dirty_ |= kRenderStates;
}

void DeviceState::SetStageState(DWORD stage, DWORD type, DWORD value) {
  if (tss[stage][type] == value) return;
  tss[stage][type] = value;
  dirty_ |= kStageStates;
}

void DeviceState::SetTransform(DWORD state, const D3DMATRIX& m) {
  // try_emplace stores m only when the slot is new; otherwise it returns the existing entry.
  auto [it, added] = transforms.try_emplace(state, m);
  if (!added) {
    if (std::memcmp(&it->second, &m, sizeof(m)) == 0) return;
    it->second = m;
  } else {
    const D3DMATRIX identity = Identity();
    // The new entry stays in the map but marks nothing, because the value reads the same as
    // before.
    if (std::memcmp(&identity, &m, sizeof(m)) == 0) return;  // what it read before
  }
  dirty_ |= kTransforms;
}

D3DMATRIX DeviceState::Transform(DWORD state) const {
  auto it = transforms.find(state);
  return it == transforms.end() ? Identity() : it->second;
}

void DeviceState::SetViewport(const D3DVIEWPORT8& v) {
  if (std::memcmp(&viewport, &v, sizeof(v)) == 0) return;
  viewport = v;
  dirty_ |= kViewportState;
}

void DeviceState::SetMaterial(const D3DMATERIAL8& m) {
  if (std::memcmp(&material, &m, sizeof(m)) == 0) return;
  material = m;
  dirty_ |= kMaterialState;
}

void DeviceState::SetLight(DWORD index, const D3DLIGHT8& l) {
  // A new index always marks lights dirty, even if l matches the value-initialised light.
  auto [it, added] = lights.try_emplace(index);
  if (!added && std::memcmp(&it->second.light, &l, sizeof(l)) == 0) return;
  it->second.light = l;
  dirty_ |= kLightStates;
}

void DeviceState::EnableLight(DWORD index, bool enable) {
  auto it = lights.find(index);
  // Enabling or disabling a light that was never set creates Direct3D's default light (white
  // diffuse, directional along +z) and marks lights dirty.
  if (it == lights.end()) {
    LightState l;
    l.light.Type = D3DLIGHT_DIRECTIONAL;
    l.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.light.Direction = {0.0f, 0.0f, 1.0f};
    it = lights.emplace(index, l).first;
    dirty_ |= kLightStates;
  }
  if (it->second.enabled == enable) return;
  it->second.enabled = enable;
  dirty_ |= kLightStates;
}

void DeviceState::SetClipPlane(DWORD index, const float plane[4]) {
  if (std::memcmp(clipPlanes[index], plane, sizeof(clipPlanes[index])) == 0) return;
  std::memcpy(clipPlanes[index], plane, sizeof(clipPlanes[index]));
  dirty_ |= kClipPlaneStates;
}

void DeviceState::SetVertexConstants(DWORD reg, const float* data, DWORD count) {
  // Each register holds four floats (16 bytes), and the caller keeps reg plus count within range.
  // One compare covers the whole range: 4 registers at reg 10 compare 64 bytes, and a single
  // differing float rewrites all four.
  if (std::memcmp(vsConst[reg], data, count * 16) == 0) return;
  std::memcpy(vsConst[reg], data, count * 16);
  dirty_ |= kVertexConstantStates;
}

void DeviceState::SetPixelConstants(DWORD reg, const float* data, DWORD count) {
  if (std::memcmp(psConst[reg], data, count * 16) == 0) return;
  std::memcpy(psConst[reg], data, count * 16);
  dirty_ |= kPixelConstantStates;
}

void DeviceState::SetVertexShader(DWORD handle) {
  if (vertexShader == handle) return;
  vertexShader = handle;
  dirty_ |= kVertexShaderState;
}

void DeviceState::SetPixelShader(DWORD handle) {
  if (pixelShader == handle) return;
  pixelShader = handle;
  dirty_ |= kPixelShaderState;
}

void DeviceState::BindTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (Rebind(textures[stage], texture)) dirty_ |= kTextureBindings;
}

void DeviceState::BindStream(DWORD stream, VertexBuffer8* buffer, UINT stride) {
  StreamBinding& s = streams[stream];
  // A stride change marks streams dirty even when the buffer is the same.
  const bool strideChanged = s.stride != stride;
  s.stride = stride;
  if (Rebind(s.buffer, buffer) || strideChanged) dirty_ |= kStreamBindings;
}

void DeviceState::BindIndices(IndexBuffer8* buffer, UINT baseVertex) {
  const bool baseChanged = baseVertexIndex != baseVertex;
  baseVertexIndex = baseVertex;
  if (Rebind(indices, buffer) || baseChanged) dirty_ |= kIndexBinding;
}

void DeviceState::BindTargets(Surface8* target, Surface8* depth) {
  // Both rebinds must run, so they are not joined by ||, which would skip the second.
  const bool a = Rebind(renderTarget, target);
  const bool b = Rebind(depthStencil, depth);
  if (a || b) dirty_ |= kTargetBindings;
}

void DeviceState::ReleaseBindings() {
  // Unbinding through the setters releases each reference and marks the groups that held one.
  for (DWORD s = 0; s < kMaxStages; ++s) BindTexture(s, nullptr);
  for (DWORD s = 0; s < kMaxStreams; ++s) BindStream(s, nullptr, 0);
  BindIndices(nullptr, 0);
  BindTargets(nullptr, nullptr);
}

// mask is not const: with allLights set, the source's light indices are added to it and stay there
// for later copies with the same mask.
void DeviceState::CopyFrom(const DeviceState& from, StateMask& mask) {
  for (DWORD s = 0; s < D3DRS_STATE_COUNT; ++s)
    if (mask.renderStates.test(s)) SetRenderState(s, from.rs[s]);
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = 0; t < D3DTSS_STATE_COUNT; ++t)
      if (mask.stageStates[st].test(t)) SetStageState(st, t, from.tss[st][t]);
  for (DWORD s : mask.transforms) SetTransform(s, from.Transform(s));
  if (mask.viewport) SetViewport(from.viewport);
  if (mask.material) SetMaterial(from.material);
  if (mask.allLights)
    for (const auto& [i, l] : from.lights) {
      // Lights 0 to 7 are the ones a block of all vertex states follows.
      if (i >= kMaxLights) break;
      mask.lights.insert(i);
      mask.lightEnables.insert(i);
    }
  // A light the device never had keeps the block's value.
  for (DWORD i : mask.lights)
    if (auto it = from.lights.find(i); it != from.lights.end()) SetLight(i, it->second.light);
  // A light the source lacks is switched off here, and lights[i] creates the entry if needed.
  for (DWORD i : mask.lightEnables) {
    auto it = from.lights.find(i);
    lights[i].enabled = it != from.lights.end() && it->second.enabled;
  }
  for (DWORD st = 0; st < kMaxStages; ++st)
    if (mask.textures.test(st)) BindTexture(st, from.textures[st]);
  if (mask.vertexShader) SetVertexShader(from.vertexShader);
  if (mask.pixelShader) SetPixelShader(from.pixelShader);
  // Copying one register at a time compares each register on its own, so unchanged registers cost
  // no write.
  for (DWORD r = 0; r < kVertexConstants; ++r)
    if (mask.vertexConstants.test(r)) SetVertexConstants(r, from.vsConst[r], 1);
  for (DWORD r = 0; r < kPixelConstants; ++r)
    if (mask.pixelConstants.test(r)) SetPixelConstants(r, from.psConst[r], 1);
  for (DWORD s = 0; s < kMaxStreams; ++s)
    if (mask.streams.test(s)) BindStream(s, from.streams[s].buffer, from.streams[s].stride);
  if (mask.indices) BindIndices(from.indices, from.baseVertexIndex);
}

}  // namespace velmora::d3d8
