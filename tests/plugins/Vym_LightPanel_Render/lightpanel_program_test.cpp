// The light panel layer of the built program folder: loaded from the flow file through the
// plug-in manager and drawn by the engine into the mixer's target.
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Vym_LightPanel_Render.h"
#include "layer_device.h"

namespace {

using enginetest::kSize;
using layertest::Brightness;
using layertest::LitPixels;

class LightPanelProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_LightPanel_Render*>(ShowOnly("LightPanel", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pInput, nullptr) << "given its values by the flow file's mixer";
    layer->m_pSpeed->SetValue(0, 0.0f);  // the camera faces the board from (0, 0, -1)
    layer->m_pBirthRate->SetValue(0, 0.0f);
  }

  std::vector<DWORD> Pictures(int count, float elapsed = 0.05f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(0, time, elapsed);
    }
    return capture.pixels;
  }

  float time = 1.0f;
  CVym_LightPanel_Render* layer = nullptr;
};

TEST_F(LightPanelProgram, GridShowsInTheLineColourWhereTheLayerIsShown) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Pictures(2)), 0);
  layer->Show(0, true);
  layer->m_pLineColor->SetColor(0, D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.0f));
  const std::vector<DWORD> grid = Pictures(1);
  int red = 0, other = 0;
  for (DWORD p : grid) {
    if (Brightness(p) <= 60) continue;
    ((p >> 16 & 0xFF) > 2 * (p & 0xFF) + 2 * (p >> 8 & 0xFF) ? red : other) += 1;
  }
  EXPECT_GT(red, static_cast<int>(kSize) * 4);  // many lines across the view
  EXPECT_EQ(other, 0);
}

TEST_F(LightPanelProgram, LitPanelShowsTheFinalOutputAndFadesAway) {
  layer->m_pInput->SetValue(0, 1);
  layer->m_pTransmission->SetValue(0, 0);
  layer->m_pLineColor->SetColor(0, D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.0f));
  // the light of cell (5, 5), in the middle of the view
  auto middle = [this] {
    int sum = 0;
    for (UINT y = kSize / 2 - 2; y < kSize / 2 + 2; ++y)
      for (UINT x = kSize / 2 - 2; x < kSize / 2 + 2; ++x) sum += Brightness(capture.At(x, y));
    return sum;
  };
  Pictures(3);
  const int dark = middle();
  // lit by hand: the panel shows last frame's output, the red grid, shrunk onto the cell
  layer->m_Panel[60].m_fLife = 0.0f;
  layer->m_Panel[60].m_vCenter = D3DXVECTOR3(0, 0, 0);
  Pictures(1);
  EXPECT_GT(middle(), dark + 16 * 10);
  const DWORD centre = capture.At(kSize / 2, kSize / 2);
  EXPECT_GT((centre >> 16) & 0xFF, 2 * ((centre & 0xFF) + ((centre >> 8) & 0xFF)));
  // life runs out after 4 s at the default decay
  Pictures(3, 1.0f);
  EXPECT_GE(layer->m_Panel[60].m_fLife, 0.0f);
  Pictures(1, 1.0f);
  EXPECT_LT(layer->m_Panel[60].m_fLife, 0.0f);
  EXPECT_NEAR(middle(), dark, 16 * 4);
}

}  // namespace
