// Shared ground of the layer tests: a device without GL that keeps its buffers in memory and
// records the states a layer sets (and what they were at each draw), beside an engine without a
// device; and, from layer_engine.h, the program folder run headless through the engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "fake_capture_backend.h"
#include "layer_engine.h"
#include "recording_device.h"
#include "sound_test_util.h"

namespace layertest {

using FakeTexture = testsupport::MemoryTexture;

class StateDevice : public testsupport::RecordingDevice {
 public:
  HRESULT CreateTexture(UINT width, UINT height, UINT, DWORD, D3DFORMAT format, D3DPOOL,
                        IDirect3DTexture8** out) override {
    auto* texture = new testsupport::MemoryTexture(width, height, format);
    texture->owned = true;
    *out = texture;
    return D3D_OK;
  }
  struct Snapshot {
    std::map<D3DRENDERSTATETYPE, DWORD> render;
    std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stage;
    IDirect3DBaseTexture8* texture = nullptr;
    DWORD vertexShader = 0;
    std::vector<float> constants;  // c0..c31 at the draw
  };

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    now.render[state] = value;
    ++stateCalls;
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    now.stage[{stage, type}] = value;
    ++stateCalls;
    return D3D_OK;
  }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    if (stage == 0) now.texture = texture;
    ++stateCalls;
    return D3D_OK;
  }
  HRESULT SetVertexShader(DWORD handle) override {
    now.vertexShader = handle;
    ++stateCalls;
    return D3D_OK;
  }
  HRESULT SetPixelShader(DWORD handle) override {
    pixelShader = handle;
    ++stateCalls;
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
    *caps = D3DCAPS8{};
    caps->PrimitiveMiscCaps = miscCaps;
    return D3D_OK;
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primCount) override {
    Snapshot shot = now;
    shot.constants.assign(constants.begin(), constants.begin() + 32 * 4);
    atDraw.push_back(std::move(shot));
    return RecordingDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primCount);
  }
  DWORD Render(D3DRENDERSTATETYPE state) const {
    const auto it = now.render.find(state);
    return it == now.render.end() ? 0xDEADBEEF : it->second;
  }

  Snapshot now;
  std::vector<Snapshot> atDraw;
  DWORD pixelShader = 0xDEADBEEF;
  DWORD miscCaps = D3DPMISCCAPS_BLENDOP;
  int stateCalls = 0;
};

// An initialised engine without a device (its spectrum is the test's to write) beside a
// recording device of the test's kind whose dynamic buffers are as large as the engine's, for
// vertices of the stride StartEngine is given.
template <typename Device>
class EngineBeside : public testing::Test {
 protected:
  void StartEngine(UINT stride) {
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{}));
    engine = std::make_unique<CQelRenderEngine>(dir.path().c_str(), "MSG");
    ASSERT_EQ(engine->Initilization(nullptr), 0);
    vb = std::make_unique<DX8DynamicVB>(&device, 0, 50000u * stride);
    ib = std::make_unique<DX8DynamicIB>(&device, 90000u);
  }
  // The same, with the engine's registry holding shader as handle.
  void StartEngine(UINT stride, const char* shader, DWORD handle) {
    StartEngine(stride);
    if (HasFatalFailure()) return;
    ASSERT_EQ(engine->RegisterVertexShaderHandle(shader, handle), 0);
  }
  void TearDown() override {
    vb.reset();
    ib.reset();
    engine.reset();
    DSoundSetCaptureBackend(nullptr);
  }
  // Vertices as the buffer's memory holds them, from index on.
  template <typename Vertex>
  const Vertex* VertexAt(UINT index) const {
    return reinterpret_cast<const Vertex*>(static_cast<testsupport::FakeVB*>(vb->m_pVB)->bytes.data()) + index;
  }
  // The vertices of the last indexed draw.
  template <typename Vertex>
  const Vertex* Drawn() const {
    return VertexAt<Vertex>(device.baseVertex);
  }

  soundtest::TempDir dir;
  std::unique_ptr<CQelRenderEngine> engine;
  Device device;
  std::unique_ptr<DX8DynamicVB> vb;
  std::unique_ptr<DX8DynamicIB> ib;
};

class EngineWithoutDevice : public EngineBeside<StateDevice> {};

}  // namespace layertest
