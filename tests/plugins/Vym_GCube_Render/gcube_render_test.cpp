// The GCube layer on a headless device, loaded through the plug-in manager from a flow file with
// the blur mixer: its shader and font, the cube against a hidden layer, its texture, and the
// turn and afterimages following the sound of a sound track.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GCubeEffect.h"
#include "QelSoundCaptureManager.h"
#include "QelTextureManager.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_GCube_Render.h"
#include "dsound/capture_backend.h"
#include "engine_fixture.h"
#include "layer_program.h"
#include "sound_test_util.h"
#include "stripes_texture.h"

namespace {

namespace fs = std::filesystem;
using enginetest::kSize;
using programtest::Light;
using programtest::LitPixels;

constexpr int kSlot = 3;
constexpr float kElapsed = 0.04f;  // more than 1/24 s refreshes the sound every frame

// The blur mixer with this layer alone, the striped texture in slot 3, and the sound taken
// from a silent track as during a movie export.
class CubeProgram : public programtest::SoundLayerProgram {
 protected:
  CubeProgram() : SoundLayerProgram(GCUBE_FLOW_FILE, "GCube") {}
  void SetUp() override {
    SoundLayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layertest::RegisterStripes(device, engine->GetTextureManager(), kSlot);
    if (HasFatalFailure()) return;
    cube = static_cast<CVym_GCube_Render*>(layer);
    effect = cube->m_pEffect;
    cube->m_pTexture->SetData(0, kSlot);
  }

  std::vector<DWORD> Picture() {
    now += kElapsed;
    return LayerProgram::Picture(now, kElapsed);
  }

  CVym_GCube_Render* cube = nullptr;
  CGCubeEffect* effect = nullptr;
  float now = 1.0f;
};

TEST_F(CubeProgram, ShaderAndFontComeFromTheEngineAndSurviveALostDevice) {
  DWORD handle = 0;
  EXPECT_EQ(engine->QueryShaderHandle("ACBE82B2-561E-42e1-BD3D-43D269643CFE", &handle), S_OK);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(effect->m_dwShader[1], handle);
  ASSERT_NE(cube->m_pFont, nullptr);
  EXPECT_EQ(effect->m_pSlot[1], cube->m_pFont);
  EXPECT_EQ(effect->m_pSlot[0], static_cast<void*>(engine->GetArcBall()));

  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  EXPECT_GT(LitPixels(Picture()), 0);

  // the font goes with the device objects and comes back with them
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  ASSERT_EQ(engine->DeleteDeviceObjects(device), 0);
  EXPECT_EQ(cube->m_pFont, nullptr);
  EXPECT_EQ(effect->m_pSlot[1], nullptr);
  Restore();
  ASSERT_NE(cube->m_pFont, nullptr);
  EXPECT_EQ(effect->m_pSlot[1], cube->m_pFont);
  layertest::RegisterStripes(device, engine->GetTextureManager(), kSlot);
  EXPECT_GT(LitPixels(Picture()), 0);
}

TEST_F(CubeProgram, CubeShowsAgainstAHiddenLayerTexturedAndBrightened) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Picture()), 0);
  layer->Show(0, true);
  const std::vector<DWORD> textured = Picture();
  EXPECT_GT(LitPixels(textured), static_cast<int>(kSize * kSize / 25));
  EXPECT_LT(LitPixels(textured), static_cast<int>(kSize * kSize)) << "a cube, not a fill";
  EXPECT_NE(effect->m_pTexture[0], nullptr);

  cube->m_pBrightness->SetValue(0, 1.0f);
  EXPECT_GT(Light(Picture()), Light(textured) * 3 / 2);
  cube->m_pBrightness->SetValue(0, 0.5f);

  // an empty slot leaves the stage unbound: the cube is still drawn
  cube->m_pTexture->SetData(0, -1);
  EXPECT_GT(LitPixels(Picture()), static_cast<int>(kSize * kSize / 25));
  EXPECT_EQ(effect->m_pTexture[0], nullptr);
}

TEST_F(CubeProgram, TextureLoadedAgainIntoItsSlotIsTheOneDrawn) {
  Picture();
  IDirect3DTexture8* first = effect->m_pTexture[0];
  ASSERT_NE(first, nullptr);
  // the texture manager frees the texture it held in the slot
  layertest::RegisterStripes(device, engine->GetTextureManager(), kSlot);
  IDirect3DTexture8* now = nullptr;
  engine->GetTextureManager()->QueryTexture(kSlot, now, 0);
  ASSERT_NE(now, first);
  EXPECT_GT(LitPixels(Picture()), 0);
  EXPECT_EQ(effect->m_pTexture[0], now);
}

TEST_F(CubeProgram, SoundTurnsTheCubeAndTrailsItsAfterimages) {
  Picture();
  const std::vector<DWORD> quiet = Picture();
  EXPECT_EQ(effect->m_fLevel[0], 0.0f);
  const float still = effect->m_fAngle[0];
  Picture();
  EXPECT_EQ(effect->m_fAngle[0], still) << "silence holds the cube";

  engine->SetOutputType(1, loudTrack.c_str());
  Picture();
  const std::vector<DWORD> loud = Picture();
  EXPECT_GT(effect->m_fLevel[0], 0.8f);
  EXPECT_GT(effect->m_fAngle[0], still + 0.1f);
  // the swelling wire afterimages add light around the cube
  EXPECT_GT(LitPixels(loud), LitPixels(quiet));
  EXPECT_GT(Light(loud), Light(quiet));
}

}  // namespace
