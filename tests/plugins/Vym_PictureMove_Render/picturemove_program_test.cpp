// The picture move layer of the built program folder: loaded from the flow file through the
// plug-in manager and drawn by the engine into the mixer's target, its boxes appearing on the beat.
#include <cstdlib>

#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_PictureMove_Render.h"
#include "layer_device.h"
#include "picture_layer.h"
#include "win/crt.h"

namespace {

using layertest::LitPixels;

class PictureMoveProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_PictureMove_Render*>(ShowOnly("PictureMove", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pType, nullptr) << "given its values by the flow file's mixer";
    ASSERT_EQ(picturetest::RegisterPicture(engine->GetTextureManager(), 4, 128, 128, 0xFFFFC080), 0);
    layer->m_pPicture->SetData(0, 4);
    layer->m_pSpeed->SetValue(0, 0.0f);  // the boxes stay where the beat puts them
    layer->m_pBrightness->SetValue(0, 1.0f);
    // Other layers of the flow (the sky) seed the shared generator from the clock when they are
    // restored; a fixed seed here puts the boxes in the same places on every run.
    win::srand(1);
  }

  std::vector<DWORD> Pictures(int count, float elapsed = 0.05f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(0, time, elapsed);
    }
    return capture.pixels;
  }

  float time = 1.0f;
  CVym_PictureMove_Render* layer = nullptr;
};

TEST_F(PictureMoveProgram, BoxesAppearOnTheBeatWhereTheLayerIsShown) {
  EXPECT_EQ(LitPixels(Pictures(8)), 0) << "before the first beat";
  const int lit = LitPixels(Pictures(4));
  EXPECT_GT(lit, 200) << "ten boxes after the beat";
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Pictures(1)), 0);
  layer->Show(0, true);
  EXPECT_GT(LitPixels(Pictures(1)), 200);
  for (BYTE blend : {0, 1}) {
    layer->m_pTransparent->SetValue(0, blend);
    EXPECT_GT(LitPixels(Pictures(1)), 200) << int(blend);
  }
  layer->m_pPicture->SetData(0, -1);
  EXPECT_EQ(LitPixels(Pictures(1)), 0);
}

TEST_F(PictureMoveProgram, BoxesFlyFromFrameToFrame) {
  layer->m_pSpeed->SetValue(0, 0.5f);
  layer->m_pType->SetValue(0, 1);
  Pictures(11);  // the first beat, then 0.05 s of flight
  EXPECT_GT(LitPixels(capture.pixels), 200);
  const std::vector<DWORD> before = capture.pixels;
  const std::vector<DWORD> after = Pictures(1);
  int changed = 0;
  for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_GT(changed, 100) << "the boxes fly";
}

}  // namespace
