// The sound block layer of the built program folder: loaded from the flow file through the
// plug-in manager, drawn by the engine into the mixer's target, rising with the sound.
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Vym_SoundBlock_Render.h"
#include "layer_device.h"

namespace {

using layertest::LitPixels;

class SoundBlockProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_SoundBlock_Render*>(ShowOnly("SoundBlock", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pCamera, nullptr) << "given its values by the flow file's mixer";
    layer->m_pCameraSpeed->SetValue(0, 0.0f);  // the camera stands at (0, 30, -80)
    layer->m_pCameraSpeed->SetValue(1, 0.0f);
  }
  // Frames of pos, each refreshing the sound; the last one's picture.
  std::vector<DWORD> Pictures(int pos, int count) {
    for (int i = 0; i < count; ++i) {
      time += 0.05f;
      Frame(pos, time, 0.05f);
    }
    return capture.pixels;
  }

  float time = 1.0f;
  CVym_SoundBlock_Render* layer = nullptr;
};

TEST_F(SoundBlockProgram, FieldIsDrawnWhereTheLayerIsShown) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Pictures(0, 2)), 0);
  layer->Show(0, true);
  const int lit = LitPixels(Pictures(0, 2));
  // silence: the boxes stand at the base height as a lit floor in the lower part of the view
  EXPECT_GT(lit, static_cast<int>(enginetest::kSize * enginetest::kSize / 10));
  int top = 0;
  for (UINT x = 0; x < enginetest::kSize; ++x) top += layertest::Brightness(capture.At(x, 2)) > 60;
  EXPECT_EQ(top, 0) << "the sky above the field stays dark";
}

TEST_F(SoundBlockProgram, BlocksRiseWithTheSoundAndScrollOnTheOutputOnly) {
  const int quiet = LitPixels(Pictures(0, 16));
  EXPECT_EQ(layer->m_fHistory[0][0], 0.0f);

  PlayTrack(20000);
  const int loud = LitPixels(Pictures(0, 16));
  EXPECT_GT(engine->GetSoundCurrentLevel(), 10000);
  EXPECT_GT(layer->m_fHistory[15][5], 0.0f) << "sixteen loud rows";
  EXPECT_GT(loud, quiet + static_cast<int>(enginetest::kSize * enginetest::kSize / 20));

  // the same sound on a preview-only layer: the history stays as the output left it
  PlayTrack(0);
  layer->Show(0, false);
  ShowOnly("SoundBlock", 1);
  const float newest = layer->m_fHistory[0][5];
  const int preview = LitPixels(Pictures(1, 8));
  EXPECT_EQ(layer->m_fHistory[0][5], newest);
  EXPECT_GT(preview, quiet + static_cast<int>(enginetest::kSize * enginetest::kSize / 20));
}

}  // namespace
