// The device's state as Direct3D 8 keeps it: render and texture-stage states, bindings,
// transforms, lights, material, viewport, shader constants and the current shaders. The device
// owns one, each state block owns one (with a mask saying which states it covers), and the GL
// back end reads the device's. Setters note which group changed, and only on a real change, so
// the back end sends again only what moved.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <set>

#include "d3d8/ShaderGen.h"
#include "d3d8/d3d8.h"

namespace velmora::d3d8 {

class VertexBuffer8;
class IndexBuffer8;
class Surface8;

constexpr DWORD kMaxStreams = 16;
constexpr DWORD kMaxClipPlanes = 32;

// Groups of state: the unit of change the back end follows.
enum StateGroup : std::uint32_t {
  kRenderStates = 1u << 0,
  kStageStates = 1u << 1,
  kTransforms = 1u << 2,
  kViewportState = 1u << 3,
  kMaterialState = 1u << 4,
  kLightStates = 1u << 5,
  kClipPlaneStates = 1u << 6,
  kVertexConstantStates = 1u << 7,
  kPixelConstantStates = 1u << 8,
  kTextureBindings = 1u << 9,
  kStreamBindings = 1u << 10,
  kIndexBinding = 1u << 11,
  kVertexShaderState = 1u << 12,
  kPixelShaderState = 1u << 13,
  kTargetBindings = 1u << 14,  // render target and depth surface (never in a state block)
  kAllStateGroups = (1u << 15) - 1,
};

struct StreamBinding {
  VertexBuffer8* buffer = nullptr;
  UINT stride = 0;
};

struct LightState {
  D3DLIGHT8 light{};
  bool enabled = false;
};

// The states a state block covers.
struct StateMask {
  std::bitset<D3DRS_STATE_COUNT> renderStates;
  std::bitset<D3DTSS_STATE_COUNT> stageStates[kMaxStages];
  std::set<DWORD> transforms;
  bool viewport = false;
  bool material = false;
  std::set<DWORD> lights;        // the light's parameters
  std::set<DWORD> lightEnables;  // whether it is on
  bool allLights = false;        // every light set on the device when captured
  std::bitset<kMaxStages> textures;
  bool vertexShader = false;
  bool pixelShader = false;
  std::bitset<kVertexConstants> vertexConstants;
  std::bitset<kPixelConstants> pixelConstants;
  std::bitset<kMaxStreams> streams;
  bool indices = false;

  // The states of a D3DSBT_ALL, D3DSBT_PIXELSTATE or D3DSBT_VERTEXSTATE block.
  void Select(D3DSTATEBLOCKTYPE type);
};

class DeviceState {
 public:
  DeviceState() = default;
  ~DeviceState();  // lets the bound resources go
  DeviceState(const DeviceState&) = delete;
  DeviceState& operator=(const DeviceState&) = delete;

  // Direct3D's defaults (Reset and a new device); the bindings are left alone.
  void SetDefaults(bool autoDepth, float maxPointSize);

  // Each setter marks its group only when the value differs from the one held.
  void SetRenderState(DWORD state, DWORD value);
  void SetStageState(DWORD stage, DWORD type, DWORD value);
  void SetTransform(DWORD state, const D3DMATRIX& m);
  D3DMATRIX Transform(DWORD state) const;  // identity when never set
  void SetViewport(const D3DVIEWPORT8& v);
  void SetMaterial(const D3DMATERIAL8& m);
  void SetLight(DWORD index, const D3DLIGHT8& l);
  // Enabling a light never set makes Direct3D's default light first.
  void EnableLight(DWORD index, bool enable);
  void SetClipPlane(DWORD index, const float plane[4]);
  void SetVertexConstants(DWORD reg, const float* data, DWORD count);
  void SetPixelConstants(DWORD reg, const float* data, DWORD count);
  void SetVertexShader(DWORD handle);
  void SetPixelShader(DWORD handle);
  // The bindings hold a reference to what they name.
  void BindTexture(DWORD stage, IDirect3DBaseTexture8* texture);
  void BindStream(DWORD stream, VertexBuffer8* buffer, UINT stride);
  void BindIndices(IndexBuffer8* buffer, UINT baseVertex);
  void BindTargets(Surface8* renderTarget, Surface8* depthStencil);
  void ReleaseBindings();

  // Copies from `from` the states `mask` covers (a state block's capture). A mask that asks for
  // all lights takes in every light `from` has.
  void CopyFrom(const DeviceState& from, StateMask& mask);

  // The groups changed since the last call, and forgets them.
  std::uint32_t TakeDirty() {
    const std::uint32_t d = dirty_;
    dirty_ = 0;
    return d;
  }
  void MarkDirty(std::uint32_t groups) { dirty_ |= groups; }

  DWORD rs[D3DRS_STATE_COUNT] = {};
  DWORD tss[kMaxStages][D3DTSS_STATE_COUNT] = {};
  std::map<DWORD, D3DMATRIX> transforms;
  D3DVIEWPORT8 viewport{};
  D3DMATERIAL8 material{};
  std::map<DWORD, LightState> lights;
  float clipPlanes[kMaxClipPlanes][4] = {};
  float vsConst[kVertexConstants][4] = {};
  float psConst[kPixelConstants][4] = {};
  IDirect3DBaseTexture8* textures[kMaxStages] = {};
  StreamBinding streams[kMaxStreams];
  IndexBuffer8* indices = nullptr;
  UINT baseVertexIndex = 0;
  DWORD vertexShader = 0;
  DWORD pixelShader = 0;
  Surface8* renderTarget = nullptr;
  Surface8* depthStencil = nullptr;

 private:
  std::uint32_t dirty_ = kAllStateGroups;
};

}  // namespace velmora::d3d8
