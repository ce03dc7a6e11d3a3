// The GTunnel layer on a headless device: loaded through the plug-in manager from a flow file
// with the blur mixer, and inside a tree of the test's own where a red layer lies beneath it.
#include <vector>

#include "GTunnelEffect.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_GTunnel_Render.h"
#include "engine_fixture.h"
#include "layer_program.h"
#include "stripes_texture.h"
#include "plugin_library.h"

namespace {

using enginetest::kSize;
using programtest::Brightness;
using programtest::ChangedPixels;
using programtest::LitPixels;

constexpr int kSlot = 3;
constexpr float kElapsed = 0.05f;

int Channel(DWORD p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

using layertest::RegisterStripes;

// The blur mixer with this layer alone, loaded from the test's flow file, with the striped
// texture in slot 3.
class TunnelProgram : public programtest::LayerProgram {
 protected:
  TunnelProgram() : LayerProgram(GTUNNEL_FLOW_FILE, "GTunnel") {}
  void SetUp() override {
    LayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterStripes(device, engine->GetTextureManager(), kSlot);
    if (HasFatalFailure()) return;
    tunnel = static_cast<CVym_GTunnel_Render*>(layer);
    effect = tunnel->m_pEffect;
    tunnel->m_pTexture->SetData(0, kSlot);
  }

  std::vector<DWORD> Picture(float time = 1.0f) { return LayerProgram::Picture(time, kElapsed); }

  CVym_GTunnel_Render* tunnel = nullptr;
  CGTunnelEffect* effect = nullptr;
};

TEST_F(TunnelProgram, StraightTunnelFillsTheViewAndScrollsWithItsSpeed) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Picture()), 0);

  layer->Show(0, true);
  std::vector<DWORD> previous = Picture();
  // the tube's walls cover the whole view but for its far end
  EXPECT_GT(LitPixels(previous), static_cast<int>(kSize * kSize * 9 / 10));
  EXPECT_FLOAT_EQ(effect->m_fTime[0], 0.5f * 100.0f * kElapsed);
  for (int frame = 0; frame < 3; ++frame) {
    const std::vector<DWORD> picture = Picture();
    EXPECT_GT(ChangedPixels(previous, picture), static_cast<int>(kSize * kSize / 10)) << frame;
    previous = picture;
  }

  // "速さ" 0 holds the texture still
  tunnel->m_pSpeed->SetValue(0, 0.0f);
  previous = Picture();
  const float clock = effect->m_fTime[0];
  for (int frame = 0; frame < 3; ++frame) {
    const std::vector<DWORD> picture = Picture(2.0f + frame);
    EXPECT_EQ(ChangedPixels(previous, picture), 0) << frame;
  }
  EXPECT_EQ(effect->m_fTime[0], clock);
}

TEST_F(TunnelProgram, BrightnessScalesTheTexture) {
  tunnel->m_pSpeed->SetValue(0, 0.0f);
  const std::vector<DWORD> half = Picture();
  tunnel->m_pBrightness->SetValue(0, 0.0f);
  EXPECT_EQ(LitPixels(Picture()), 0);
  tunnel->m_pBrightness->SetValue(0, 1.0f);
  const std::vector<DWORD> full = Picture();
  long sumHalf = 0, sumFull = 0;
  for (std::size_t i = 0; i < half.size(); ++i) sumHalf += Brightness(half[i]), sumFull += Brightness(full[i]);
  EXPECT_GT(sumFull, sumHalf * 3 / 2);
}

TEST_F(TunnelProgram, WindingTunnelFliesAlongTheKnot) {
  tunnel->m_pType->SetValue(0, 1);
  std::vector<DWORD> previous = Picture();
  EXPECT_FALSE(tunnel->m_pType->IsChange(0));
  EXPECT_GT(LitPixels(previous), static_cast<int>(kSize * kSize / 2));
  EXPECT_NEAR(effect->m_fU[0], CGTunnelEffect::FlightStep(0.5f) * kElapsed, 1e-6f);

  tunnel->m_pSpeed->SetValue(0, 1.0f);
  int moving = 0;
  for (int frame = 0; frame < 4; ++frame) {
    const std::vector<DWORD> picture = Picture();
    moving += ChangedPixels(previous, picture) > static_cast<int>(kSize * kSize / 20);
    previous = picture;
  }
  EXPECT_GE(moving, 3);
}

TEST_F(TunnelProgram, EmptySlotShowsNothingAndHoldsBothTunnels) {
  for (int type = 0; type < 2; ++type) {
    tunnel->m_pType->SetValue(0, static_cast<BYTE>(type));
    Picture();
    const float clock = effect->m_fTime[0], u = effect->m_fU[0];
    tunnel->m_pTexture->SetData(0, -1);
    EXPECT_EQ(LitPixels(Picture()), 0) << type;
    EXPECT_EQ(LitPixels(Picture()), 0) << type;
    EXPECT_EQ(effect->m_fTime[0], clock) << type;
    EXPECT_EQ(effect->m_fU[0], u) << type;
    tunnel->m_pTexture->SetData(0, kSlot);
  }
}

// A red layer fills the target, the tunnel drawn after it in the same mixer.
class TunnelOverRed : public enginetest::EngineOnDevice {
 protected:
  void SetUp() override {
    EngineOnDevice::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(lib.module) << win::LastModuleError();
    auto* mixer = AddMixer("M");
    AddLayer("Red", mixer)->SetColor(1.0f, 0.0f, 0.0f);
    layer = static_cast<CVym_GTunnel_Render*>(lib.newRender());
    ASSERT_NE(layer, nullptr);
    layer->SetInstanceID("Tunnel");
    engine->GetRootWorkFlow()->RegisterRenderBase(mixer, layer);
    Restore();
    RegisterStripes(device, engine->GetTextureManager(), kSlot);
    if (HasFatalFailure()) return;
    layer->m_pTexture->SetData(0, kSlot);
    layer->m_pSpeed->SetValue(0, 0.0f);
    mixer->Show(0, true);
    for (ColorLayer* red : layers) red->Show(0, true);
    layer->Show(0, true);
  }
  void TearDown() override {
    EngineOnDevice::TearDown();
    if (layer) lib.freeRender(layer);  // the tree's owner frees it, after the engine
  }
  using ColorLayer = enginetest::ColorLayer;

  plugintest::PlugInLibrary lib{"Vym_GTunnel_Render"};
  CVym_GTunnel_Render* layer = nullptr;
};

TEST_F(TunnelOverRed, AddLetsTheRedThroughNormalCoversIt) {
  // "Add" (the default): red plus grey
  Frame(0, 1.0f, kElapsed);
  const DWORD added = capture.At(kSize / 4, kSize / 4);
  EXPECT_GE(Channel(added, 16), 250);
  EXPECT_GT(Channel(added, 8), 40);
  EXPECT_EQ(Channel(added, 8), Channel(added, 0));

  // "Normal": the texture alone, grey
  layer->m_pTransparent->SetValue(0, 0);
  Frame(0, 1.0f, kElapsed);
  const DWORD covered = capture.At(kSize / 4, kSize / 4);
  EXPECT_GT(Channel(covered, 8), 40);
  EXPECT_NEAR(Channel(covered, 16), Channel(covered, 8), 4);
  EXPECT_NEAR(Channel(covered, 8), Channel(added, 8), 4) << "the same texel in both modes";

  // the layer leaves depth on and blending off behind it
  DWORD state = 0;
  device->GetRenderState(D3DRS_ZENABLE, &state);
  EXPECT_EQ(state, static_cast<DWORD>(TRUE));
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &state);
  EXPECT_EQ(state, static_cast<DWORD>(FALSE));
}

}  // namespace
