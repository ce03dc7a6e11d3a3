// The stack panel layer of the built program folder: loaded from the flow file through the
// plug-in manager and drawn by the engine into the mixer's target, its pile thrown anew and its
// camera moving only with the sound.
#include <algorithm>
#include <vector>

#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "StackPanelEffect.h"
#include "Vym_StackPanel_Render.h"
#include "layer_device.h"

namespace {

using enginetest::kSize;
using layertest::Brightness;
using layertest::LitPixels;

class StackPanelProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_StackPanel_Render*>(ShowOnly("StackPanel", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pInput, nullptr) << "given its values by the flow file's mixer";
  }

  std::vector<DWORD> Pictures(int count, float elapsed = 0.05f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(0, time, elapsed);
    }
    return capture.pixels;
  }
  std::vector<D3DXVECTOR3> Pile() const {
    const D3DXVECTOR3* tiles = layer->m_pEffect->m_pTiles[0];
    return {tiles, tiles + CStackPanelEffect::kTiles[0]};
  }

  float time = 1.0f;
  CVym_StackPanel_Render* layer = nullptr;
};

TEST_F(StackPanelProgram, TilesShowTheFinalOutputOverTheOtherLayers) {
  CQelRenderBase* wheel = engine->QueryRender("GWheel");
  ASSERT_NE(wheel, nullptr);
  wheel->Show(0, true);  // something to cut up
  layer->m_pInput->SetValue(0, 1);
  layer->m_pOpacity->SetValue(0, 1.0f);
  layer->m_pCamera->SetValue(0, 1);  // close up: the pile fills the view
  layer->Show(0, false);
  const std::vector<DWORD> without = Pictures(4);
  layer->Show(0, true);
  const std::vector<DWORD> with = Pictures(1);
  int changed = 0;
  for (std::size_t i = 0; i < with.size(); ++i) changed += std::abs(Brightness(with[i]) - Brightness(without[i])) > 30;
  EXPECT_GT(changed, static_cast<int>(kSize * kSize / 10));
  EXPECT_GT(LitPixels(with), LitPixels(without));
}

TEST_F(StackPanelProgram, PileAndCameraMoveOnlyWithTheSound) {
  const std::vector<D3DXVECTOR3> first = Pile();
  Pictures(30);  // 1.5 s of silence at 120 BPM
  EXPECT_TRUE(Pile() == first);
  EXPECT_EQ(layer->m_pEffect->m_fAngle[0], 0.0f);
  PlayTrack(20000);
  Pictures(30);
  EXPECT_GT(layer->m_pEffect->m_fAngle[0], 0.0f);
  EXPECT_FALSE(Pile() == first);
}

}  // namespace
