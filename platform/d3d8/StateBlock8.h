// A state block: a chosen set of device states with their values, recorded between
// BeginStateBlock and EndStateBlock or captured by CreateStateBlock, applied on demand.
#pragma once

#include "d3d8/DeviceState.h"
#include "d3d8/d3d8.h"

namespace velmora::d3d8 {

class StateBlock8 {
 public:
  StateBlock8() = default;
  StateBlock8(const StateBlock8&) = delete;
  StateBlock8& operator=(const StateBlock8&) = delete;

  // Marks the states a block of this type covers (CreateStateBlock).
  void Select(D3DSTATEBLOCKTYPE type) { mask_.Select(type); }

  // Recording: each call marks the state and keeps the value.
  void RenderState(DWORD state, DWORD value);
  void StageState(DWORD stage, DWORD type, DWORD value);
  void Transform(DWORD state, const D3DMATRIX& m);
  void Viewport(const D3DVIEWPORT8& v);
  void Material(const D3DMATERIAL8& m);
  void Light(DWORD index, const D3DLIGHT8& l);
  void LightEnable(DWORD index, bool enable);
  void Texture(DWORD stage, IDirect3DBaseTexture8* texture);
  void VertexShader(DWORD handle);
  void PixelShader(DWORD handle);
  void VertexConstants(DWORD reg, const float* data, DWORD count);
  void PixelConstants(DWORD reg, const float* data, DWORD count);
  void Stream(DWORD stream, VertexBuffer8* buffer, UINT stride);
  void Indices(IndexBuffer8* buffer, UINT base);

  // Takes the current values of the covered states from the device's state.
  void Capture(const DeviceState& device) { values_.CopyFrom(device, mask_); }
  // Sets the covered states on the device, through its own rules, group by group.
  void Apply(IDirect3DDevice8* device) const;

 private:
  StateMask mask_;
  DeviceState values_;
};

}  // namespace velmora::d3d8
