// A device without GL for the rail and cube effects: the toolkit tests' recording device that
// also keeps the render and stage states, the texture, the shader and the transform and colour
// constants in force at every draw, indexed or not, and the dynamic buffers an effect streams
// through, as large as the engine's.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8w52PrimObject.h"
#include "LayerEffect.h"
#include "recording_device.h"

namespace railtest {

class DrawingDevice : public testsupport::RecordingDevice {
 public:
  struct Draw {
    D3DPRIMITIVETYPE type;
    bool indexed;
    UINT first;  // start vertex, or start index of an indexed draw
    UINT primitives;
    UINT baseVertex;
    std::map<D3DRENDERSTATETYPE, DWORD> render;
    std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stage;
    IDirect3DBaseTexture8* texture;
    DWORD vertexShader;
    float color[4];
    float wvp[16];
  };

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    render[state] = value;
    return D3D_OK;
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
    const auto it = render.find(state);
    if (it == render.end()) return D3DERR_INVALIDCALL;
    *value = it->second;
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD stageIndex, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    stage[{stageIndex, type}] = value;
    return D3D_OK;
  }
  HRESULT SetTexture(DWORD stageIndex, IDirect3DBaseTexture8* t) override {
    if (stageIndex == 0) texture = t;
    return D3D_OK;
  }
  HRESULT SetVertexShader(DWORD handle) override {
    vertexShader = handle;
    return D3D_OK;
  }
  HRESULT SetPixelShader(DWORD handle) override {
    pixelShader = handle;
    return D3D_OK;
  }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    Record(type, false, start, count);
    return D3D_OK;
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT count) override {
    Record(type, true, startIndex, count);
    return RecordingDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, count);
  }

  DWORD Render(D3DRENDERSTATETYPE state) const {
    const auto it = render.find(state);
    return it == render.end() ? 0xDEADBEEF : it->second;
  }
  int Count(D3DPRIMITIVETYPE type) const {
    int n = 0;
    for (const Draw& d : drawn) n += d.type == type;
    return n;
  }

  std::map<D3DRENDERSTATETYPE, DWORD> render;
  std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stage;
  IDirect3DBaseTexture8* texture = nullptr;
  DWORD vertexShader = 0;
  DWORD pixelShader = 0xDEADBEEF;
  std::vector<Draw> drawn;

 private:
  void Record(D3DPRIMITIVETYPE type, bool indexed, UINT first, UINT count) {
    Draw d{type, indexed, first, count, baseVertex, render, stage, texture, vertexShader, {}, {}};
    std::copy(C(25), C(25) + 4, d.color);
    std::copy(C(3), C(3) + 16, d.wvp);
    drawn.push_back(std::move(d));
  }
};

// The device with dynamic buffers of the engine's size handed to an effect.
struct EffectOnDevice {
  explicit EffectOnDevice(CLayerEffect& effect) {
    vb = std::make_unique<DX8DynamicVB>(&device, 0, 50000u * 32u);
    ib = std::make_unique<DX8DynamicIB>(&device, 90000u);
    effect.m_pDynamicVB = vb.get();
    effect.m_pDynamicIB = ib.get();
  }
  // The vertices in the vertex buffer from the vertex index `first`.
  const CDX8w52PrimObjectVertex* Vertices(UINT first) const {
    const auto* fake = static_cast<testsupport::FakeVB*>(vb->m_pVB);
    return reinterpret_cast<const CDX8w52PrimObjectVertex*>(fake->bytes.data()) + first;
  }
  const WORD* Indices(UINT first) const {
    const auto* fake = static_cast<testsupport::FakeIB*>(ib->m_pIB);
    return reinterpret_cast<const WORD*>(fake->bytes.data()) + first;
  }

  DrawingDevice device;
  std::unique_ptr<DX8DynamicVB> vb;
  std::unique_ptr<DX8DynamicIB> ib;
};

}  // namespace railtest
