// Ground shared by the light panel and stack panel tests: the recording device, which also
// keeps the non-indexed draws, beside an engine without a device that knows one shader.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layer_device.h"

namespace paneltest {

class PrimitiveDevice : public layertest::StateDevice {
 public:
  struct Draw {
    D3DPRIMITIVETYPE type;
    UINT start, count;
    Snapshot at;
  };
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    Snapshot shot = now;
    shot.constants.assign(constants.begin(), constants.begin() + 32 * 4);
    drawn.push_back({type, start, count, std::move(shot)});
    return D3D_OK;
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride) override {
    streamStride = stride;
    return StateDevice::SetStreamSource(stream, vb, stride);
  }
  std::vector<Draw> drawn;
  UINT streamStride = 0;
};

class EngineAndDevice : public testing::Test {
 protected:
  // The engine, its registry holding shader as handle, and dynamic buffers for the stride.
  void StartEngine(UINT stride, const char* shader, DWORD handle) {
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{}));
    engine = std::make_unique<CQelRenderEngine>(dir.path().c_str(), "MSG");
    ASSERT_EQ(engine->Initilization(nullptr), 0);
    ASSERT_EQ(engine->RegisterVertexShaderHandle(shader, handle), 0);
    vb = std::make_unique<DX8DynamicVB>(&device, 0, 50000u * stride);
    ib = std::make_unique<DX8DynamicIB>(&device, 90000u);
  }
  void TearDown() override {
    vb.reset();
    ib.reset();
    engine.reset();
    DSoundSetCaptureBackend(nullptr);
  }
  template <typename Vertex>
  const Vertex* VertexAt(UINT index) const {
    return reinterpret_cast<const Vertex*>(static_cast<toolkittest::FakeVB*>(vb->m_pVB)->bytes.data()) + index;
  }

  soundtest::TempDir dir;
  std::unique_ptr<CQelRenderEngine> engine;
  PrimitiveDevice device;
  std::unique_ptr<DX8DynamicVB> vb;
  std::unique_ptr<DX8DynamicIB> ib;
};

}  // namespace paneltest
