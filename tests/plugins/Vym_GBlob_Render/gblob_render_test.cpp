// The GBlob layer on a headless device, loaded through the plug-in manager from a flow file with
// the blur mixer: its shaders, its three figures, and the figure and camera following the sound
// and the beat of a sound track.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BlobShape.h"
#include "CubeTentacle.h"
#include "DX8w52PrimObj_Blob.h"
#include "GBlobEffect.h"
#include "QelSoundCaptureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_GBlob_Render.h"
#include "dsound/capture_backend.h"
#include "engine_fixture.h"
#include "layer_program.h"
#include "sound_test_util.h"
#include "stripes_texture.h"

namespace {

namespace fs = std::filesystem;
using enginetest::kSize;
using programtest::ChangedPixels;
using programtest::Light;
using programtest::LitPixels;

constexpr int kSlot = 3;

constexpr float kElapsed = 0.04f;  // 13 frames to a beat at 120; more than 1/24 s refreshes the sound
constexpr int kFramesPerBeat = 13;

// The blur mixer with this layer alone, the striped texture in slot 3, and the sound taken
// from a silent track as during a movie export.
class BlobProgram : public programtest::SoundLayerProgram {
 protected:
  BlobProgram() : SoundLayerProgram(GBLOB_FLOW_FILE, "GBlob") {}
  void SetUp() override {
    SoundLayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layertest::RegisterStripes(device, engine->GetTextureManager(), kSlot);
    if (HasFatalFailure()) return;
    blob = static_cast<CVym_GBlob_Render*>(layer);
    effect = blob->m_pEffect;
    blob->m_pTexture->SetData(0, kSlot);
  }

  std::vector<DWORD> Picture(float time = 1.0f) { return LayerProgram::Picture(time, kElapsed); }

  CVym_GBlob_Render* blob = nullptr;
  CGBlobEffect* effect = nullptr;
};

TEST_F(BlobProgram, ShadersOfTheLibraryAreRegisteredAndRebuiltAfterALostDevice) {
  const char* const names[] = {"C51647FE-2F48-4b6b-A2A7-BA8297E29773", "3405D888-D061-45f4-9B5F-103A8991168A",
                               "0C39F4D2-9E1D-403b-B3EF-11DF1B3C9508"};
  for (int i = 0; i < 3; ++i) {
    DWORD handle = 0;
    EXPECT_EQ(engine->QueryShaderHandle(names[i], &handle), S_OK) << names[i];
    EXPECT_EQ(effect->m_dwShader[CGBlobEffect::kShaderRimLight + i], handle) << names[i];
    EXPECT_NE(handle, 0u);
  }
  ASSERT_NE(effect->m_pBlobShape, nullptr);
  ASSERT_NE(effect->m_pSuperEllipse, nullptr);
  ASSERT_NE(effect->m_pTentacle, nullptr);
  ASSERT_NE(effect->m_pTentacle->m_pMatrixStack, nullptr);

  // a beat of the blob gives it new phases; a lost device takes the shapes, a restore brings
  // them back at rest
  blob->m_pType->SetValue(0, 2);
  for (int i = 0; i < kFramesPerBeat + 1; ++i) Picture();
  const D3DXVECTOR3& p = effect->m_pBlobShape->GetSphere()->m_pPos[40];
  EXPECT_GT(std::fabs(effect->m_pBlobShape->GetPhases()[40].x - 5.0f * std::atan2(p.x, p.y)), 1e-4f);
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  EXPECT_EQ(effect->m_pBlobShape, nullptr);
  EXPECT_EQ(effect->m_pTentacle, nullptr);
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  ASSERT_NE(effect->m_pBlobShape, nullptr);
  const D3DXVECTOR3& q = effect->m_pBlobShape->GetSphere()->m_pPos[40];
  EXPECT_FLOAT_EQ(effect->m_pBlobShape->GetPhases()[40].x, 5.0f * std::atan2(q.x, q.y));
  EXPECT_GT(LitPixels(Picture()), 0);
}

TEST_F(BlobProgram, EachFigureShowsAgainstAHiddenLayer) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Picture()), 0);
  layer->Show(0, true);
  for (BYTE type = 0; type < 3; ++type) {
    blob->m_pType->SetValue(0, type);
    const std::vector<DWORD> picture = Picture();
    EXPECT_GT(LitPixels(picture), static_cast<int>(kSize * kSize / 25)) << int(type);
    EXPECT_LT(LitPixels(picture), static_cast<int>(kSize * kSize)) << int(type) << ": a figure, not a fill";
    // an empty texture slot leaves the stage unbound: the figure is still drawn
    blob->m_pTexture->SetData(0, -1);
    EXPECT_GT(LitPixels(Picture()), static_cast<int>(kSize * kSize / 25)) << int(type);
    blob->m_pTexture->SetData(0, kSlot);
  }
}

TEST_F(BlobProgram, SuperEllipsoidSwellsWithTheSound) {
  blob->m_pSpeed->SetValue(0, 0.0f);  // the exponents stand still
  Picture();
  const std::vector<DWORD> quiet = Picture();
  EXPECT_EQ(effect->m_fLevel[0], 0.0f);

  engine->SetOutputType(1, loudTrack.c_str());
  Picture();
  const std::vector<DWORD> loud = Picture();
  EXPECT_GT(effect->m_fLevel[0], 0.8f);
  // the solid grows from half the shell's size to beyond it, and brightens with the spectrum
  EXPECT_GT(LitPixels(loud), LitPixels(quiet) * 3 / 2);
  EXPECT_GT(Light(loud), Light(quiet) * 4 / 3);
}

TEST_F(BlobProgram, SilenceKeepsTheLookAtPointCentredThroughTheBeats) {
  blob->m_pSpeed->SetValue(0, 0.0f);
  std::vector<DWORD> previous = Picture();
  for (int frame = 0; frame < 2 * kFramesPerBeat + 2; ++frame) {
    const std::vector<DWORD> picture = Picture();
    ASSERT_EQ(effect->m_vLookAt[0].x, 0.0f) << frame;
    EXPECT_EQ(ChangedPixels(previous, picture), 0) << frame << ": frozen and silent, nothing moves";
    previous = picture;
  }
}

TEST_F(BlobProgram, LoudBeatsMoveTheCameraOnlyOnTheBeat) {
  // frozen shapes: only the beat jumps of the look-at point move the picture
  blob->m_pSpeed->SetValue(0, 0.0f);
  engine->SetOutputType(1, loudTrack.c_str());
  for (BYTE type : {0, 2}) {
    blob->m_pType->SetValue(0, type);
    std::vector<DWORD> previous = Picture();
    int jumps = 0;
    for (int frame = 0; frame < 2 * kFramesPerBeat; ++frame) {
      const float lookAt = effect->m_vLookAt[0].x;
      const std::vector<DWORD> picture = Picture();
      const bool beat = effect->m_fBeatTimer[0] == 0.0f;
      if (beat) {
        ++jumps;
        EXPECT_NE(effect->m_vLookAt[0].x, lookAt) << int(type) << " frame " << frame;
        EXPECT_GT(ChangedPixels(previous, picture), 0) << int(type) << " frame " << frame;
      } else {
        EXPECT_EQ(effect->m_vLookAt[0].x, lookAt) << int(type) << " frame " << frame;
      }
      previous = picture;
    }
    EXPECT_EQ(jumps, 2) << int(type);
  }
}

}  // namespace
