// Ground shared by the light panel and stack panel tests: the recording device, which also
// keeps the non-indexed draws, beside an engine without a device that knows one shader.
#pragma once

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

using EngineAndDevice = layertest::EngineBeside<PrimitiveDevice>;

}  // namespace paneltest
