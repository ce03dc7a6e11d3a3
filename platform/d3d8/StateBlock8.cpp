/*
 * Records a chosen subset of device state and replays it. Each recording setter sets a bit or
 * entry in mask_ and stores the value in values_, a DeviceState. Apply walks the mask and sends
 * only the marked states to a device through its public setters. Render states, stage states,
 * textures, constants and streams are range-checked when recorded; out-of-range ones are silently
 * dropped. Transforms, lights and light enables are kept by index in the mask without a bound.
 */
#include "d3d8/StateBlock8.h"

#include "d3d8/Buffer8.h"

namespace velmora::d3d8 {

// An out-of-range state is ignored without being marked, so Apply never reads past the arrays. The
// stage, texture and stream setters below follow the same rule.
void StateBlock8::RenderState(DWORD s, DWORD v) {
  if (s >= D3DRS_STATE_COUNT) return;
  mask_.renderStates.set(s);
  values_.SetRenderState(s, v);
}
void StateBlock8::StageState(DWORD stage, DWORD type, DWORD v) {
  if (stage >= kMaxStages || type >= D3DTSS_STATE_COUNT) return;
  mask_.stageStates[stage].set(type);
  values_.SetStageState(stage, type, v);
}
void StateBlock8::Transform(DWORD s, const D3DMATRIX& m) {
  mask_.transforms.insert(s);
  values_.SetTransform(s, m);
}
void StateBlock8::Viewport(const D3DVIEWPORT8& v) {
  mask_.viewport = true;
  values_.SetViewport(v);
}
void StateBlock8::Material(const D3DMATERIAL8& m) {
  mask_.material = true;
  values_.SetMaterial(m);
}
void StateBlock8::Light(DWORD index, const D3DLIGHT8& l) {
  mask_.lights.insert(index);
  values_.SetLight(index, l);
}
// Only the enable flag is stored here. The light's parameters come from a separate Light call, and
// Apply sends recorded lights before recorded enables.
void StateBlock8::LightEnable(DWORD index, bool enable) {
  mask_.lightEnables.insert(index);
  values_.lights[index].enabled = enable;
}
void StateBlock8::Texture(DWORD stage, IDirect3DBaseTexture8* t) {
  if (stage >= kMaxStages) return;
  mask_.textures.set(stage);
  values_.BindTexture(stage, t);
}
void StateBlock8::VertexShader(DWORD h) {
  mask_.vertexShader = true;
  values_.SetVertexShader(h);
}
void StateBlock8::PixelShader(DWORD h) {
  mask_.pixelShader = true;
  values_.SetPixelShader(h);
}
// Splits the run into single-register writes so each register gets its own mask bit. Registers at
// kVertexConstants or beyond are dropped: reg 94 with count 4 records only 94 and 95, reading four
// floats per register.
void StateBlock8::VertexConstants(DWORD reg, const float* data, DWORD count) {
  for (DWORD i = 0; i < count && reg + i < kVertexConstants; ++i) {
    mask_.vertexConstants.set(reg + i);
    values_.SetVertexConstants(reg + i, data + 4 * i, 1);
  }
}
void StateBlock8::PixelConstants(DWORD reg, const float* data, DWORD count) {
  for (DWORD i = 0; i < count && reg + i < kPixelConstants; ++i) {
    mask_.pixelConstants.set(reg + i);
    values_.SetPixelConstants(reg + i, data + 4 * i, 1);
  }
}
void StateBlock8::Stream(DWORD stream, VertexBuffer8* buffer, UINT stride) {
  if (stream >= kMaxStreams) return;
  mask_.streams.set(stream);
  values_.BindStream(stream, buffer, stride);
}
void StateBlock8::Indices(IndexBuffer8* buffer, UINT base) {
  mask_.indices = true;
  values_.BindIndices(buffer, base);
}

// Replays only the marked states, each through the device's own setter so its usual checks apply,
// in a fixed group order. States on the device that are not marked stay as they are.
void StateBlock8::Apply(IDirect3DDevice8* d) const {
  const DeviceState& v = values_;
  for (DWORD s = 0; s < D3DRS_STATE_COUNT; ++s)
    if (mask_.renderStates.test(s)) d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s), v.rs[s]);
  for (DWORD st = 0; st < kMaxStages; ++st)
    for (DWORD t = 0; t < D3DTSS_STATE_COUNT; ++t)
      if (mask_.stageStates[st].test(t))
        d->SetTextureStageState(st, static_cast<D3DTEXTURESTAGESTATETYPE>(t), v.tss[st][t]);
  for (DWORD s : mask_.transforms) {
    const D3DMATRIX m = v.Transform(s);
    d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(s), &m);
  }
  if (mask_.viewport) d->SetViewport(&v.viewport);
  if (mask_.material) d->SetMaterial(&v.material);
  for (DWORD i : mask_.lights) d->SetLight(i, &v.lights.at(i).light);
  for (DWORD i : mask_.lightEnables) d->LightEnable(i, v.lights.at(i).enabled ? TRUE : FALSE);
  for (DWORD st = 0; st < kMaxStages; ++st)
    if (mask_.textures.test(st)) d->SetTexture(st, v.textures[st]);
  if (mask_.vertexShader) d->SetVertexShader(v.vertexShader);
  if (mask_.pixelShader) d->SetPixelShader(v.pixelShader);
  for (DWORD r = 0; r < kVertexConstants; ++r)
    if (mask_.vertexConstants.test(r)) d->SetVertexShaderConstant(r, v.vsConst[r], 1);
  for (DWORD r = 0; r < kPixelConstants; ++r)
    if (mask_.pixelConstants.test(r)) d->SetPixelShaderConstant(r, v.psConst[r], 1);
  for (DWORD s = 0; s < kMaxStreams; ++s)
    if (mask_.streams.test(s)) d->SetStreamSource(s, v.streams[s].buffer, v.streams[s].stride);
  if (mask_.indices) d->SetIndices(v.indices, v.baseVertexIndex);
}

}  // namespace velmora::d3d8
