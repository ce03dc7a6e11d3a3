// The built program folder run headless: its flow file loaded through the engine, pos 0 drawn at
// a tempo of 120 with a sound track made here, and the GWheel layer's pictures read back.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GWheelEffect.h"
#include "Vym_GWheel_Render.h"
#include "layer_engine.h"

namespace {

namespace fs = std::filesystem;
using enginetest::kSize;

constexpr float kShowTime = 2.0f;  // the camera stands still: every frame is drawn at this time
constexpr float kElapsed = 0.05f;  // each frame refreshes the sound (more than 1/24 s)

using layertest::ChangedPixels;
using layertest::LitPixels;

// The built program folder's flow file with the GWheel layer and its mixer shown on pos 0, the
// sound taken from a track as during a movie export.
class ProgramFolder : public layertest::SoundLayerProgram {
 protected:
  ProgramFolder() : SoundLayerProgram(VELMORA_PROGRAM_DIR "/System/flow.dll", "GWheel") {}

  void SetUp() override {
    SoundLayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_GWheel_Render*>(SoundLayerProgram::layer);
    effect = layer->m_pEffect;
  }

  // One frame of pos 0 at the show time; its picture.
  std::vector<DWORD> Picture() { return SoundLayerProgram::Picture(kShowTime, kElapsed); }

  CVym_GWheel_Render* layer = nullptr;
  CGWheelEffect* effect = nullptr;
};

TEST_F(ProgramFolder, FlowFileBuildsTheTreeOfThePlugIns) {
  // GWheel comes first under the mixer; the layers added after it follow in flow.txt's order
  ASSERT_GE(mixer->GetRenderBaseNum(), 1);
  EXPECT_EQ(mixer->GetRenderBase(0), layer);
  EXPECT_EQ(layer->GetDisplayNo(), 2);
  // the media folders stand beside DLLs/ and System/
  for (const char* name : {"DLLs", "System", "Movie", "SWF", "TEXT", "Picture", "Texture", "3DModel"})
    EXPECT_TRUE(fs::is_directory(fs::path(VELMORA_PROGRAM_DIR) / name)) << name;
}

TEST_F(ProgramFolder, WheelsAppearAndPulseOnTheBeat) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Picture()), 0);

  layer->Show(0, true);
  std::vector<DWORD> previous = Picture();
  // the default grey has alpha 0 and is still seen: the wheel is drawn without blending
  EXPECT_GT(LitPixels(previous), static_cast<int>(kSize * kSize / 20));

  // at the default speed a frame moves the wheel's beat on by 0.075 s of 0.5 s
  int turning = 0, resting = 0;
  for (int frame = 0; frame < 14; ++frame) {
    const float angle = effect->m_fAngle[0];
    const std::vector<DWORD> picture = Picture();
    const float turn = effect->m_fAngle[0] - angle;
    const int changed = ChangedPixels(previous, picture);
    if (turn == 0.0f) {
      EXPECT_EQ(changed, 0) << "frame " << frame << ": the last fifth of the beat, the wheel rests";
      ++resting;
    } else if (turn > 0.05f) {
      EXPECT_GT(changed, static_cast<int>(kSize * kSize / 40)) << "frame " << frame << ": the wheel turns";
      ++turning;
    }
    previous = picture;
  }
  EXPECT_GE(resting, 2);
  EXPECT_GE(turning, 8);
}

TEST_F(ProgramFolder, OuterRingWidensWithTheSound) {
  // at speed 0 the wheel steps at half the real time: the rest at the end of a beat lasts frames
  layer->m_pSpeed->SetValue(0, 0.0f);
  Picture();
  while (effect->m_fPhase[0] / 0.5f <= 0.8f || effect->m_fPhase[0] + 0.025f > 0.5f) Picture();
  const float angle = effect->m_fAngle[0];
  const std::vector<DWORD> quiet = Picture();
  EXPECT_EQ(engine->GetSoundCurrentLevel(), 0);

  engine->SetOutputType(1, loudTrack.c_str());
  const std::vector<DWORD> loud = Picture();
  EXPECT_GT(engine->GetSoundCurrentLevel(), 60000);
  ASSERT_EQ(effect->m_fAngle[0], angle) << "both frames are beat-free: only the sound differs";
  EXPECT_GT(LitPixels(loud), LitPixels(quiet) + static_cast<int>(kSize * kSize / 50));
  EXPECT_GT(ChangedPixels(quiet, loud), static_cast<int>(kSize * kSize / 50));
}

}  // namespace
