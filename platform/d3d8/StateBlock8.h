// A state block: a chosen set of device states with their values, recorded between
// BeginStateBlock and EndStateBlock or captured by CreateStateBlock, applied on demand.
#pragma once

#include <bitset>
#include <map>

#include "d3d8/ShaderGen.h"
#include "d3d8/d3d8.h"

namespace velmora::d3d8 {

class Device8;

class StateBlock8 {
 public:
  StateBlock8() = default;
  ~StateBlock8();
  StateBlock8(const StateBlock8&) = delete;
  StateBlock8& operator=(const StateBlock8&) = delete;

  // Marks the states a block of this type covers (CreateStateBlock).
  void Select(D3DSTATEBLOCKTYPE type);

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
  void Stream(DWORD stream, IDirect3DVertexBuffer8* buffer, UINT stride);
  void Indices(IDirect3DIndexBuffer8* buffer, UINT base);

  // Reads the current values of the marked states from the device, or sets them on it.
  void Capture(IDirect3DDevice8* device);
  void Apply(IDirect3DDevice8* device) const;

 private:
  std::bitset<D3DRS_STATE_COUNT> rsMask_;
  DWORD rs_[D3DRS_STATE_COUNT] = {};
  std::bitset<D3DTSS_STATE_COUNT> tssMask_[kMaxStages];
  DWORD tss_[kMaxStages][D3DTSS_STATE_COUNT] = {};
  std::map<DWORD, D3DMATRIX> transforms_;
  bool allTransforms_ = false;
  bool hasViewport_ = false;
  D3DVIEWPORT8 viewport_{};
  bool hasMaterial_ = false;
  D3DMATERIAL8 material_{};
  std::map<DWORD, D3DLIGHT8> lights_;
  std::map<DWORD, bool> lightEnables_;
  bool allLights_ = false;
  std::bitset<kMaxStages> textureMask_;
  IDirect3DBaseTexture8* textures_[kMaxStages] = {};
  bool hasVertexShader_ = false;
  DWORD vertexShader_ = 0;
  bool hasPixelShader_ = false;
  DWORD pixelShader_ = 0;
  std::bitset<kVertexConstants> vsMask_;
  float vsConst_[kVertexConstants][4] = {};
  std::bitset<kPixelConstants> psMask_;
  float psConst_[kPixelConstants][4] = {};
  std::bitset<16> streamMask_;
  IDirect3DVertexBuffer8* streams_[16] = {};
  UINT strides_[16] = {};
  bool hasIndices_ = false;
  IDirect3DIndexBuffer8* indices_ = nullptr;
  UINT baseVertex_ = 0;
};

}  // namespace velmora::d3d8
