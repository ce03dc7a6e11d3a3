// Shared ground of the two model layers' tests: an engine without a device whose model manager
// holds box models written on the spot, a layer of it restored onto a recording device, and the
// checks of the rules both layers follow alike (empty slots, ranges, slots loaded again, device
// reset, buffers too small).
#pragma once

#include <string>

#include "DX8w52PrimObj_Mesh.h"
#include "Qel3DModelManager.h"
#include "Qel_PlugInCommValue.h"
#include "layer_device.h"
#include "qmx_file.h"

namespace modeltest {

// Slot 0: a culled box drawn whole; slot 1: a box of two attribute ranges (faces 0-3 on
// vertices 0-7, faces 4-11 on vertices 8-23) without culling. The layer shows slot 0 on both pos.
template <typename Layer>
class ModelLayerFrames : public layertest::EngineWithoutDevice {
 protected:
  void StartWithModels() {
    StartEngine(56);
    models = engine->Get3DModelManager();
    ASSERT_NE(models, nullptr);
    ASSERT_TRUE(Box(0, true).Write(Path("box.qmx")));
    ASSERT_TRUE(Box(2, false).Write(Path("split.qmx")));
    ASSERT_EQ(models->Register3DModel(0, Path("box.qmx").c_str()), 0);
    ASSERT_EQ(models->Register3DModel(1, Path("split.qmx").c_str()), 0);
    engine->SetBPM(120);
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
  }
  void ShowModel() {
    layer.m_pModel->SetData(0, 0);
    layer.m_pModel->SetData(1, 0);
  }
  // The layer's device objects, with the test's buffers in place of the engine's.
  void Restore() {
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    layer.m_pDynamicVB = vb.get();
    layer.m_pDynamicIB = ib.get();
  }
  void Frame(int pos, float time = 1.0f, float elapsed = 0.05f) {
    ASSERT_EQ(layer.Render(pos, &device, nullptr, time, elapsed), 0);
  }
  std::string Path(const char* name) const { return dir.path() + "/" + name; }

  void ExpectEmptySlotsDrawNothing() {
    for (int slot : {-1, 5, 25, 1000}) {
      layer.m_pModel->SetData(0, slot);
      device.stateCalls = 0;
      Frame(0);
      EXPECT_TRUE(device.draws.empty()) << slot;
      EXPECT_EQ(device.stateCalls, 0) << slot;
      EXPECT_EQ(layer.m_pMesh[0], nullptr);
    }
  }

  void ExpectRangesDrawnOneByOneWithoutCulling() {
    layer.m_pModel->SetData(0, 1);
    Frame(0);
    ASSERT_EQ(device.draws.size(), 2u);
    const DWORD start = device.draws[0].startIndex;
    EXPECT_EQ(device.draws[0].type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(device.draws[0].minIndex, 0u);
    EXPECT_EQ(device.draws[0].numVertices, 8u);
    EXPECT_EQ(device.draws[0].primCount, 4u);
    EXPECT_EQ(device.draws[1].minIndex, 8u);
    EXPECT_EQ(device.draws[1].numVertices, 16u);
    EXPECT_EQ(device.draws[1].startIndex, start + 12);
    EXPECT_EQ(device.draws[1].primCount, 8u);
    for (const auto& at : device.atDraw) EXPECT_EQ(at.render.at(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(device.Render(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    EXPECT_EQ(device.streamStride, 56u);
  }

  // The operator loads another model into the slot on show: the old one is freed, and the
  // layer draws the new one.
  void ExpectSlotLoadedAgainDrawnAnew() {
    Frame(0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws.back().numVertices, 24u);
    ASSERT_EQ(models->Register3DModel(0, Path("split.qmx").c_str()), 0);
    device.draws.clear();
    Frame(0);
    EXPECT_EQ(device.draws.size(), 2u);
    CDX8w52PrimObj_Mesh* now = nullptr;
    models->Query3DModel(0, now);
    EXPECT_EQ(layer.m_pMesh[0], now);
  }

  // A device reset: the base marks the model changed on both pos, the restore forgets the
  // model, and the next frame asks for it and draws again.
  void ExpectDeviceResetAsksForTheModelAgain() {
    Frame(0);
    EXPECT_FALSE(layer.m_pModel->IsChange(0));
    ASSERT_EQ(layer.InvalidateDeviceObjects(&device), 0);
    EXPECT_EQ(layer.m_pDynamicVB, nullptr);
    EXPECT_EQ(layer.m_pDynamicIB, nullptr);
    for (int pos = 0; pos < 2; ++pos) EXPECT_TRUE(layer.m_pModel->IsChange(pos));
    Restore();
    EXPECT_EQ(layer.m_pMesh[0], nullptr);
    device.draws.clear();
    Frame(0);
    EXPECT_FALSE(layer.m_pModel->IsChange(0));
    EXPECT_EQ(device.draws.size(), 1u);
  }

  void ExpectModelTooLargeForTheBufferDrawsNothing() {
    DX8DynamicVB small(&device, 0, 10 * 56);
    layer.m_pDynamicVB = &small;
    Frame(0);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_FALSE(small.m_bLocked);
    EXPECT_FALSE(ib->m_bLocked);
    layer.m_pDynamicVB = nullptr;
    Frame(0);
    EXPECT_TRUE(device.draws.empty());
  }

  CQel3DModelManager* models = nullptr;
  Layer layer;
};

}  // namespace modeltest
