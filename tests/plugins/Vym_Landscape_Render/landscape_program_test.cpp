// The landscape layer of the built program folder: loaded from the flow file through the
// plug-in manager, its shaders made from the library's resources, and its ground or dome drawn
// by the engine into the mixer's target.
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "QelParameter.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Landscape_Render.h"
#include "layer_device.h"

namespace {

using enginetest::kSize;
using enginetest::Near;
using layertest::Brightness;
using layertest::LitPixels;

class LandscapeProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_Landscape_Render*>(ShowOnly("Landscape", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pType, nullptr) << "given its values by the flow file's mixer";
    textures = engine->GetTextureManager();
    // slot 3 plain white, slot 4 white and black bands across, 8 rows each
    MakeTexture(3, [](int) { return 0xFFFFFFFF; });
    MakeTexture(4, [](int y) { return y < 8 ? 0xFFFFFFFF : 0xFF000000; });
    layer->m_pTexture->SetData(0, 3);
    layer->m_pBrightness->SetValue(0, 1.0f);
  }

  void MakeTexture(int slot, const std::function<DWORD(int)>& row) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = row(y);
    texture->UnlockRect(0);
    ASSERT_EQ(textures->RegisterTexture(slot, D3DPOOL_MANAGED, texture), 0);  // the slot keeps it
  }

  // Two frames at the given time (the second settles the mixer), the last picture.
  std::vector<DWORD> At(float time, float elapsed = 0.05f) {
    Frame(0, time, elapsed);
    Frame(0, time, elapsed);
    return capture.pixels;
  }

  // Midway between the two darkest rows of the middle column.
  double HorizonRow() const {
    UINT best = 0;
    for (UINT row = 1; row + 1 < kSize; ++row)
      if (Pair(row) < Pair(best)) best = row;
    return best + 0.5;
  }
  int Pair(UINT row) const {
    return Brightness(capture.At(kSize / 2, row)) + Brightness(capture.At(kSize / 2, row + 1));
  }

  static int Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int tol = 6) {
    int differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += !Near(a[i], b[i], tol);
    return differ;
  }

  CVym_Landscape_Render* layer = nullptr;
  CQelTextureManager* textures = nullptr;
};

TEST_F(LandscapeProgram, HorizonIsBlackAtTheCentreLineAndBrightensAwayFromIt) {
  layer->m_pPan2->SetValue(0, 0.0f);  // straight ahead, no roll
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(At(2.0f)), 0);
  layer->Show(0, true);
  At(2.0f);
  // the horizon near the middle of the target (the mixer's resampling moves it a pixel or two)
  const double centre = HorizonRow();
  EXPECT_NEAR(centre, kSize / 2.0, 2.0);
  EXPECT_LT(Brightness(capture.At(kSize / 2, static_cast<UINT>(centre))), 30);
  // ceiling and ground alike: 20.9 x the ray's height squared, the grid 1.1 times the target
  for (UINT row = 0; row < kSize; ++row) {
    const double y = (row - centre) * 2.0 / kSize / 1.1;
    const double want = std::min(765.0, 765.0 * 20.9 * y * y);
    for (UINT x : {4u, kSize / 2, kSize - 5})
      EXPECT_NEAR(Brightness(capture.At(x, row)), want, 64) << x << ", " << row;  // the mixer blurs a little
  }

  // an empty slot: nothing
  layer->m_pTexture->SetData(0, 9);
  EXPECT_EQ(LitPixels(At(2.0f)), 0);
}

TEST_F(LandscapeProgram, GroundScrollsOneTextureRepeatPerSecond) {
  layer->m_pTexture->SetData(0, 4);
  layer->m_pPan2->SetValue(0, 0.0f);
  const std::vector<DWORD> first = At(2.0f);
  EXPECT_GT(LitPixels(first), static_cast<int>(kSize * kSize / 8));
  EXPECT_LT(Differing(first, At(3.0f)), static_cast<int>(kSize));
  EXPECT_GT(Differing(first, At(2.5f)), static_cast<int>(kSize * kSize / 8));
}

TEST_F(LandscapeProgram, NormalCoversWhatLiesBeneathAndAddKeepsIt) {
  // the texture layer, drawn before in the same mixer, lays a dim grey over the whole target
  CQelRenderBase* under = engine->QueryRender("Texture");
  ASSERT_NE(under, nullptr);
  under->Show(0, true);
  MakeTexture(5, [](int) { return 0xFF808080; });
  static_cast<CQel_PlugInCommValue*>(under->QueryParameter("COMMONTEXTURE")->GetVariable(0))->SetData(0, 5);
  layer->m_pPan2->SetValue(0, 0.0f);

  layer->m_pBlend->SetValue(0, 0);
  At(2.0f);  // "Normal": the landscape alone
  const UINT horizon = static_cast<UINT>(HorizonRow());
  EXPECT_LT(Brightness(capture.At(kSize / 2, horizon)), 30) << std::hex << capture.At(kSize / 2, horizon);
  EXPECT_TRUE(Near(capture.At(kSize / 2, 4), 0xFFFFFF, 12));
  layer->m_pBlend->SetValue(0, 1);
  At(2.0f);  // "Add": the grey shows through the black horizon line
  EXPECT_GT(Brightness(capture.At(kSize / 2, horizon)), 3 * 40) << std::hex << capture.At(kSize / 2, horizon);
  EXPECT_TRUE(Near(capture.At(kSize / 2, 4), 0xFFFFFF, 12));
}

TEST_F(LandscapeProgram, DomeStandsStillWithoutSpeedAndTurnsWithIt) {
  layer->m_pTexture->SetData(0, 4);
  layer->m_pType->SetValue(0, 1);
  layer->m_pPan2->SetValue(0, 0.0f);
  const std::vector<DWORD> still = At(2.0f);
  EXPECT_GT(LitPixels(still), static_cast<int>(kSize * kSize / 8));
  EXPECT_LT(Differing(still, At(4.0f)), static_cast<int>(kSize));

  layer->m_pPan2->SetValue(0, 0.2f);
  std::vector<DWORD> before = At(4.0f, 0.5f);
  for (int i = 0; i < 3; ++i) {
    const std::vector<DWORD> next = At(4.0f, 0.5f);  // the same time, but turned 0.2 rad further
    EXPECT_GT(Differing(before, next), static_cast<int>(kSize)) << i;
    before = next;
  }
}

TEST_F(LandscapeProgram, TheSoundLeavesThePictureAlone) {
  layer->m_pTexture->SetData(0, 4);
  layer->m_pPan1->SetValue(0, 0.3f);
  const std::vector<DWORD> quiet = At(5.0f);
  PlayTrack(20000);
  const std::vector<DWORD> loud = At(5.0f);
  EXPECT_GT(engine->GetSoundFFTLevel()[96], 0.05f);
  EXPECT_EQ(Differing(quiet, loud, 2), 0);
}

}  // namespace
