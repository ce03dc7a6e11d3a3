// The fractal mountain layer made by its library: its values, and the landscape drawn through
// the engine from the program folder's flow file under the blur mixer.
#include <algorithm>
#include <cstdlib>

#include "FractalTerrain.h"
#include "QelParameter.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_FractalMountain_Render.h"
#include "layer_device.h"
#include "plugin_library.h"

namespace {

using enginetest::kSize;
using layertest::Brightness;
using layertest::LitPixels;

TEST(FractalMountainLayer, ValuesOfTheActionGroupAndTheTextureSlot) {
  plugintest::PlugInLibrary lib("Vym_FractalMountain_Render");
  ASSERT_TRUE(lib.module) << win::LastModuleError();
  auto* layer = static_cast<CVym_FractalMountain_Render*>(lib.newRender());
  ASSERT_NE(layer, nullptr);
  // The parameter groups are looked up only after SetProperty has run, and the later lookups
  // depend on it coming first.
  layer->SetProperty(nullptr);

  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 7);
  // Each row gives a value's name, its kind and its initial value. Kind 1 rows are read as float
  // values. Kind 2 rows are read as boolean enums, where the initial column is not used and the
  // selected index must be 0.
  const struct {
    const char* name;
    BYTE kind;
    float initial;
  } rows[] = {{"荒さ", 1, 0.5f},   {"ランダムシード", 1, 0.5f}, {"速度", 1, 0.5f}, {"スケール", 1, 0.5f},
              {"首振り", 1, 0.0f}, {"透明", 2, 0.0f},           {"ワイヤーフレーム", 2, 0.0f}};
  for (int i = 0; i < 7; ++i) {
    CQelValueBase* value = action->GetVariable(i);
    EXPECT_STREQ(value->GetPropertyName(), rows[i].name);
    ASSERT_EQ(value->GetVariableType(), rows[i].kind) << rows[i].name;
    // Both positions 0 and 1 are checked, because each value holds one setting per position, and
    // the preview (pos 1) must start the same as the main picture.
    for (int pos = 0; pos < 2; ++pos) {
      if (rows[i].kind == 1) {
        EXPECT_EQ(static_cast<CQel_FloatValue*>(value)->GetValue(pos), rows[i].initial) << rows[i].name;
      } else {
        auto* choice = static_cast<CQel_EnumValue*>(value);
        EXPECT_EQ(choice->GetSelectedIndex(pos), 0) << rows[i].name;
        EXPECT_TRUE(choice->IsBooleanType()) << rows[i].name;
      }
    }
  }
  // The trans and wireframe switches are two-entry enums: index 0 turns the effect off, index 1
  // turns it on.
  EXPECT_STREQ(layer->m_pTrans->GetCandidacy(0), "Normal");
  EXPECT_STREQ(layer->m_pTrans->GetCandidacy(1), "Trans");
  EXPECT_STREQ(layer->m_pWireframe->GetCandidacy(0), "no");
  EXPECT_STREQ(layer->m_pWireframe->GetCandidacy(1), "yes");
  // The texture group holds a single value of type 0 and subtype 5. The fixture below writes a
  // texture slot number into it through SetData.
  CQelParameter* texture = layer->QueryParameter("COMMONTEXTURE");
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->GetValueNum(), 1);
  EXPECT_STREQ(texture->GetVariable(0)->GetPropertyName(), "Texture");
  EXPECT_EQ(texture->GetVariable(0)->GetVariableType(), 0);
  EXPECT_EQ(texture->GetVariable(0)->GetVariableSubType(), 5);
  // The pos 0 surface exists as soon as the layer is created, before any engine or device is
  // present.
  EXPECT_EQ(layer->m_pTerrain->m_pSurface[0] != nullptr, true);

  // outside an engine there is no texture: nothing moves
  EXPECT_EQ(layer->Render(0, nullptr, nullptr, 1.0f, 0.5f), 0);
  // With speed 0.5 the elapsed 0.5 would otherwise have moved the flight by 0.5 x 0.5 x 100 = 25.
  // A scroll of exactly 0 shows that the frame returned before moving anything.
  EXPECT_EQ(layer->m_pTerrain->m_fScroll[0], 0.0f);
  // The object goes back to the library that made it.
  lib.freeRender(layer);
}

class FractalMountainProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_FractalMountain_Render*>(ShowOnly("FractalMountain", 0));
    ASSERT_NE(layer, nullptr);
    // ShowOnly for pos 0 must already have given the layer its texture value. Only after that is
    // the layer shown at pos 1 as well.
    ASSERT_NE(layer->m_pTexture, nullptr) << "given its values by the flow file's mixer";
    ShowOnly("FractalMountain", 1);

    IDirect3DTexture8* texture = nullptr;
    // A 16 x 16 managed A8R8G8B8 texture is filled with one uniform colour, so the brightness of
    // the picture depends only on the lighting and the geometry.
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFFF0F0F0;
    texture->UnlockRect(0);
    ASSERT_EQ(engine->GetTextureManager()->RegisterTexture(3, D3DPOOL_MANAGED, texture), 0);
    // Both positions point at slot 3, the only slot registered, so the main picture and the
    // preview draw with the same texture.
    layer->m_pTexture->SetData(0, 3);
    layer->m_pTexture->SetData(1, 3);
  }

  // The clock is advanced before each frame and the last capture is returned. For example,
  // Pictures(0, 2) from time 1.0 draws at 1.05 and 1.10. Because time is a member, later calls in
  // the same test go on from there.
  std::vector<DWORD> Pictures(int pos, int count, float elapsed = 0.05f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(pos, time, elapsed);
    }
    return capture.pixels;
  }

  float time = 1.0f;
  CVym_FractalMountain_Render* layer = nullptr;
};

TEST_F(FractalMountainProgram, LandscapeIsDrawnWhereTheLayerIsShownAndOnlyWithATexture) {
  const std::vector<DWORD> shown = Pictures(0, 2);
  EXPECT_GT(LitPixels(shown), static_cast<int>(kSize * kSize / 5));
  // the ground lies below the horizon: the lowest rows are lit, the top row is sky
  int lowRow = 0, topRow = 0;
  for (UINT x = 0; x < kSize; ++x) {
    // Row kSize - 2 is near the bottom and row 1 near the top. A pixel counts as lit above
    // brightness 60.
    lowRow += Brightness(capture.At(x, kSize - 2)) > 60;
    topRow += Brightness(capture.At(x, 1)) > 60;
  }
  EXPECT_GT(lowRow, static_cast<int>(kSize / 2));
  EXPECT_EQ(topRow, 0);

  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Pictures(0, 1)), 0);
  layer->Show(0, true);

  // an empty slot: no picture, and the flight and the camera stand still
  layer->m_pTexture->SetData(0, 9);
  const float scroll = layer->m_pTerrain->m_fScroll[0];
  const D3DXMATRIXA16 view = layer->m_pTerrain->m_matView;
  EXPECT_EQ(LitPixels(Pictures(0, 3)), 0);
  EXPECT_EQ(layer->m_pTerrain->m_fScroll[0], scroll);
  EXPECT_TRUE(layer->m_pTerrain->m_matView == view);
}

TEST_F(FractalMountainProgram, FliesForwardAndThePreviewFliesATenthAsFast) {
  // With the default speed 0.5, each 0.01 s frame scrolls 0.01 x 0.5 x 100 = 0.5 of a grid step.
  const std::vector<DWORD> first = Pictures(0, 1, 0.01f);
  const std::vector<DWORD> next = Pictures(0, 1, 0.01f);  // half a grid step further
  int changed = 0;
  for (std::size_t i = 0; i < first.size(); ++i) changed += first[i] != next[i];
  EXPECT_GT(changed, static_cast<int>(kSize * kSize / 20));
  EXPECT_NEAR(layer->m_pTerrain->m_fScroll[0], 1.0f, 1e-4);  // 2 x 0.01 x 0.5 x 100

  Pictures(1, 2, 0.01f);
  // The preview moves a tenth as fast: 2 x 0.01 x 0.5 x 100 x 0.1 = 0.1.
  EXPECT_NEAR(layer->m_pTerrain->m_fScroll[1], 0.1f, 1e-5);
  EXPECT_GT(LitPixels(capture.pixels), 0) << "the preview draws its own smaller grid";

  // speed 0 holds the flight
  layer->m_pSpeed->SetValue(0, 0.0f);
  Pictures(0, 3);
  EXPECT_NEAR(layer->m_pTerrain->m_fScroll[0], 1.0f, 1e-4);
}

TEST_F(FractalMountainProgram, TransAddsEveryLayerOfGroundAndWireframeDrawsLines) {
  layer->m_pSpeed->SetValue(0, 0.0f);  // the same view for every picture
  const std::vector<DWORD> solid = Pictures(0, 1);
  layer->m_pTrans->SetValue(0, 1);
  const std::vector<DWORD> added = Pictures(0, 1);
  int darker = 0, brighter = 0;
  for (std::size_t i = 0; i < solid.size(); ++i) {
    // A margin of 9 brightness levels absorbs rounding differences. Additive blending may brighten
    // pixels but must never darken them.
    darker += Brightness(added[i]) + 9 < Brightness(solid[i]);
    brighter += Brightness(added[i]) > Brightness(solid[i]) + 9;
  }
  EXPECT_EQ(darker, 0);
  EXPECT_GT(brighter, static_cast<int>(kSize * kSize / 20)) << "hidden slopes add onto the front ones";

  layer->m_pTrans->SetValue(0, 0);
  layer->m_pWireframe->SetValue(0, 1);
  const std::vector<DWORD> wire = Pictures(0, 1);
  EXPECT_GT(LitPixels(wire), 0);
  int differ = 0;
  // Wireframe pixels must differ from the solid picture by more than 24 in at least a tenth of the
  // image.
  for (std::size_t i = 0; i < solid.size(); ++i) differ += std::abs(Brightness(wire[i]) - Brightness(solid[i])) > 24;
  EXPECT_GT(differ, static_cast<int>(kSize * kSize / 10)) << "lines, not filled slopes";

  // the layer leaves solid fill behind for the next one
  layer->m_pWireframe->SetValue(0, 0);
  // The picture must match exactly, which shows that turning the switches off restores the solid,
  // non-additive drawing. Speed 0 keeps the view identical.
  EXPECT_EQ(Pictures(0, 1), solid);
}

TEST_F(FractalMountainProgram, ShapeValuesChangeTheLandscapeAndComeBackToIt) {
  layer->m_pSpeed->SetValue(0, 0.0f);
  const std::vector<DWORD> first = Pictures(0, 1);
  layer->m_pSeed->SetValue(0, 0.9f);
  const std::vector<DWORD> other = Pictures(0, 1);
  int changed = 0;
  for (std::size_t i = 0; i < first.size(); ++i) changed += first[i] != other[i];
  EXPECT_GT(changed, static_cast<int>(kSize * kSize / 20));
  layer->m_pSeed->SetValue(0, 0.5f);
  // The landscape is rebuilt from the values alone, so going back to seed 0.5 reproduces every
  // pixel.
  EXPECT_EQ(Pictures(0, 1), first);
}

}  // namespace

namespace {

TEST_F(FractalMountainProgram, DeviceLossAndRestoreBringTheLandscapeBack) {
  layer->m_pSpeed->SetValue(0, 0.0f);
  const std::vector<DWORD> before = Pictures(0, 1);
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  // Losing the device releases the dynamic vertex buffer and sets the pointer to null.
  EXPECT_EQ(layer->m_pTerrain->m_pDynamicVB, nullptr);
  // nothing to draw from while the device is lost, and no crash
  EXPECT_EQ(layer->Render(0, device, nullptr, time, 0.05f), 0);
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  // Restoring fetches a shader handle again and recreates the buffer.
  EXPECT_NE(layer->m_pTerrain->m_dwShader, 0u);
  EXPECT_NE(layer->m_pTerrain->m_pDynamicVB, nullptr);
  const std::vector<DWORD> after = Pictures(0, 1);
  // the near ground is the same picture; the far edge of the fade may settle a little apart
  // in the depth test of the restored targets
  int differ = 0;
  // Only the lower half, the near ground, is compared pixel by pixel. Over the whole picture, only
  // the lit-pixel counts need to agree, within a twentieth.
  for (UINT y = kSize / 2; y < kSize; ++y)
    for (UINT x = 0; x < kSize; ++x) differ += std::abs(Brightness(after[y * kSize + x]) - Brightness(before[y * kSize + x])) > 24;
  EXPECT_LT(differ, static_cast<int>(kSize * kSize / 50));
  EXPECT_NEAR(LitPixels(after), LitPixels(before), kSize * kSize / 20);
}

}  // namespace
