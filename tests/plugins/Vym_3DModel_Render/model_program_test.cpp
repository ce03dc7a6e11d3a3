// The 3D model layer of the built program folder: loaded from the flow file through the plug-in
// manager and drawn by the engine into the mixer's target, in each look, turning with the sound.
#include <filesystem>

#include "Qel3DModelManager.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_3DModel_Render.h"
#include "layer_device.h"
#include "qmx_file.h"

namespace {

using layertest::LitPixels;
using Layer = CVym_3DModel_Render;

// Counts the positions where the two pictures differ, comparing only as far as the shorter one, so
// pictures of different sizes are read in range.
int Changed(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  int changed = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) changed += a[i] != b[i];
  return changed;
}

class ModelProgram : public layertest::ProgramFolder {
 protected:
  // Each test starts from the flow file's layer shown alone on pos 0, with a box model in model
  // slot 2 and a one-colour texture in texture slot 3, and pos 0 pointed at both slots.
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<Layer*>(ShowOnly("3DModel", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pLook, nullptr) << "given its values by the flow file's mixer";

    // The model is written into the test folder on the spot, so the slot's content is known: a
    // box.
    const std::string model = (folder.path / "box.qmx").string();
    ASSERT_TRUE(modeltest::Box(0, false).Write(model));
    ASSERT_EQ(engine->Get3DModelManager()->Register3DModel(2, model.c_str()), 0);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Each texel gets the same opaque colour; rows are stepped by the locked pitch, not the width,
    // since a row may be padded.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF40A060;
    texture->UnlockRect(0);
    ASSERT_EQ(engine->GetTextureManager()->RegisterTexture(3, D3DPOOL_MANAGED, texture), 0);
    layer->m_pModel->SetData(0, 2);
    layer->m_pTexture->SetData(0, 3);
  }

  // Moves the shared clock forward by elapsed before each frame of pos 0, so successive calls keep
  // time rising, and returns the capture of the last frame only.
  std::vector<DWORD> Pictures(int count, float elapsed = 0.05f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(0, time, elapsed);
    }
    return capture.pixels;
  }

  // Carried across calls to Pictures; starting at 1, the first frame is drawn at time 1.05.
  float time = 1.0f;
  Layer* layer = nullptr;
};

TEST_F(ModelProgram, EachLookDrawsTheModelWhereTheLayerIsShown) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Pictures(1)), 0);
  layer->Show(0, true);
  // Each look must light more than 40 pixels but not the whole output, so the model is drawn
  // inside the picture rather than missing it or filling it.
  for (BYTE look : {Layer::kSphereMap, Layer::kWireframe, Layer::kShader1, Layer::kShader2}) {
    layer->m_pLook->SetValue(0, look);
    const int lit = LitPixels(Pictures(2));
    EXPECT_GT(lit, 40) << "look " << int(look);
    EXPECT_LT(lit, int(enginetest::kSize * enginetest::kSize)) << "look " << int(look);
  }
  // the wireframe shows the edges only: fewer pixels than the solid model
  layer->m_pLook->SetValue(0, Layer::kShader1);
  const int solid = LitPixels(Pictures(1));
  layer->m_pLook->SetValue(0, Layer::kWireframe);
  EXPECT_LT(LitPixels(Pictures(1)), solid);
  // an empty slot: nothing
  layer->m_pModel->SetData(0, 9);
  EXPECT_EQ(LitPixels(Pictures(2)), 0);
}

TEST_F(ModelProgram, TurnsWithTheSoundOnlyWhenThereIsSound) {
  layer->m_pCamera->SetValue(0, Layer::kSoundRotation);
  layer->m_pParameter->SetValue(0, 2.0f);
  layer->m_pLook->SetValue(0, Layer::kShader1);
  // Without sound, two runs of three frames must give identical pictures and the angle must stay
  // 0.
  std::vector<DWORD> before = Pictures(3);
  const std::vector<DWORD> quiet = Pictures(3);
  EXPECT_EQ(layer->m_fAngle[0], 0.0f);
  EXPECT_EQ(Changed(before, quiet), 0);
  // before is taken again after the track starts, so both compared runs are drawn with sound; the
  // angle read between them must still grow.
  PlayTrack(20000);
  before = Pictures(3);
  const float angle = layer->m_fAngle[0];
  const std::vector<DWORD> loud = Pictures(3);
  EXPECT_GT(layer->m_fFollowedLevel[0], 0.05f);
  EXPECT_GT(layer->m_fAngle[0], angle);
  EXPECT_GT(Changed(before, loud), 20);
}

}  // namespace
