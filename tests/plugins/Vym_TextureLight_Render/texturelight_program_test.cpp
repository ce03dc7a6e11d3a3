// The texture light layer of the built program folder: loaded from the flow file through the
// plug-in manager, its own shader made from the library's resource, and its shot drawn by the
// engine into the mixer's target.
#include <algorithm>
#include <cstdlib>

#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "TextureLightEffect.h"
#include "Vym_TextureLight_Render.h"
#include "layer_device.h"
#include "picture_layer.h"

namespace {

using layertest::LitPixels;

class TextureLightProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_TextureLight_Render*>(ShowOnly("TextureLight", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pType, nullptr) << "given its values by the flow file's mixer";
    ASSERT_EQ(picturetest::RegisterPicture(engine->GetTextureManager(), 4, 128, 128, 0xFFFFFFFF), 0);
    layer->m_pPicture->SetData(0, 4);
  }

  // Frames of elapsed seconds; the last picture.
  std::vector<DWORD> Pictures(int count, float elapsed = 0.25f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(0, time, elapsed);
    }
    return capture.pixels;
  }

  float time = 1.0f;
  CVym_TextureLight_Render* layer = nullptr;
};

TEST_F(TextureLightProgram, TheShotLightsUpAndGoesDarkAfterItsBar) {
  DWORD handle = 0;
  EXPECT_EQ(engine->QueryShaderHandle("3673E901-EEC0-425d-91C5-F5EE971A2227", &handle), S_OK)
      << "made from the library's resource on restore";
  layer->m_pType->SetValue(0, 1);
  // 120 BPM, speed 0.5: eight seconds; the middle of the shot is bright
  const int lit = LitPixels(Pictures(16));
  EXPECT_GT(lit, 500);
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Pictures(1)), 0);
  layer->Show(0, true);  // a new shot, dark at its start
  EXPECT_LT(LitPixels(Pictures(1)), lit / 4);
  EXPECT_GT(LitPixels(Pictures(15)), 500);
  Pictures(17);
  EXPECT_EQ(LitPixels(Pictures(2)), 0) << "no loop: dark after the shot";
  layer->m_pLoop->SetValue(0, 1);
  EXPECT_GT(LitPixels(Pictures(16)), 500) << "the loop starts a new shot at once";
}

TEST_F(TextureLightProgram, EveryMotionShowsTheStripDuringTheShot) {
  layer->m_pBrightness->SetValue(0, 1.0f);
  for (BYTE type = 0; type < 7; ++type) {
    layer->m_pType->SetValue(0, type);
    layer->OnShow(0);
    int most = 0;
    for (int frame = 0; frame < 32; ++frame) most = std::max(most, LitPixels(Pictures(1)));
    EXPECT_GT(most, 200) << int(type);
  }
}

}  // namespace
