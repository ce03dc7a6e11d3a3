// The texture layer of the built program folder: loaded from the flow file through the plug-in
// manager and drawn by the engine into the mixer's target, from a texture slot or a picture
// slot, still or spinning with the tempo and tinted by the sound.
#include <cstdlib>

#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "TextureSpinEffect.h"
#include "Vym_Texture_Render.h"
#include "layer_device.h"

namespace {

using enginetest::kSize;
using enginetest::Near;
using layertest::LitPixels;

constexpr DWORD kTexel = 0xFFC86432;  // r 200, g 100, b 50

class TextureProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_Texture_Render*>(ShowOnly("Texture", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pType, nullptr) << "given its values by the flow file's mixer";

    textures = engine->GetTextureManager();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = kTexel;
    texture->UnlockRect(0);
    ASSERT_EQ(textures->RegisterTexture(3, D3DPOOL_MANAGED, texture), 0);  // the slot keeps it
    layer->m_pTexture->SetData(0, 3);
  }

  std::vector<DWORD> Pictures(int count, float elapsed = 0.05f) {
    for (int i = 0; i < count; ++i) {
      time += elapsed;
      Frame(0, time, elapsed);
    }
    return capture.pixels;
  }

  static long long Sum(const std::vector<DWORD>& picture) {
    long long sum = 0;
    for (DWORD p : picture) sum += layertest::Brightness(p);
    return sum;
  }

  float time = 1.0f;
  CVym_Texture_Render* layer = nullptr;
  CQelTextureManager* textures = nullptr;
};

TEST_F(TextureProgram, StillTextureFillsTheViewWhereTheLayerIsShown) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Pictures(1)), 0);
  layer->Show(0, true);
  Pictures(1);
  // texel x (0.5, 0.5, 0.5) added onto the dark target, corner to corner
  for (UINT at : {1u, kSize / 2, kSize - 2}) {
    EXPECT_TRUE(Near(capture.At(at, at), 0x643219, 12)) << at;
    EXPECT_TRUE(Near(capture.At(kSize - 1 - at, at), 0x643219, 12)) << at;
  }
  // an empty slot: nothing
  layer->m_pTexture->SetData(0, 9);
  EXPECT_EQ(LitPixels(Pictures(1)), 0);
}

TEST_F(TextureProgram, PictureShowsItsOwnShareOfTheSharedTexture) {
  // left half red, right half blue, 128 x 64
  auto* pixels = static_cast<DWORD*>(std::malloc(128 * 64 * 4));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) pixels[y * 128 + x] = x < 64 ? 0xFFFF0000 : 0xFF0000FF;
  ASSERT_EQ(textures->RegisterDIB(4, 128, 64, pixels), 0);
  layer->m_pPicture->SetData(0, 4);
  layer->m_pType->SetValue(0, 2);
  layer->m_pBrightness->SetValue(0, 1.0f);
  Pictures(1);
  // the picture alone fills the view: none of the cleared rest of the texture shows (the
  // mixer's own filtering softens the outermost pixels)
  EXPECT_TRUE(Near(capture.At(kSize / 4, kSize / 2), 0xFF0000, 12));
  EXPECT_TRUE(Near(capture.At(3 * kSize / 4, kSize / 2), 0x0000FF, 12));
  EXPECT_TRUE(Near(capture.At(8, kSize - 8), 0xFF0000, 12));
  EXPECT_TRUE(Near(capture.At(kSize - 8, 8), 0x0000FF, 12));
}

TEST_F(TextureProgram, CopiesSpinWithTheTempoAndGlowWithTheSound) {
  layer->m_pType->SetValue(0, 1);
  layer->m_pBrightness->SetValue(0, 0.25f);  // silence tints by 0.05: the copies add up unsaturated
  // the copies turn from frame to frame at 120 BPM
  const std::vector<DWORD> first = Pictures(3);
  const std::vector<DWORD> next = Pictures(1);
  int changed = 0;
  for (std::size_t i = 0; i < first.size(); ++i) changed += first[i] != next[i];
  EXPECT_GT(changed, static_cast<int>(kSize * kSize / 20));

  // the same turn and the same moment of the track, in silence and loud
  auto* spin = static_cast<CTextureSpinEffect*>(layer->m_pEffect[1]);
  auto posed = [&] {
    spin->m_fAngle[0] = 0.3f;
    Frame(0, 5.0f, 0.05f);
    return capture.pixels;
  };
  const std::vector<DWORD> quiet = posed();
  EXPECT_GT(Sum(quiet), 20LL * kSize * kSize);
  PlayTrack(20000);
  const std::vector<DWORD> loud = posed();
  EXPECT_GT(engine->GetSoundFFTLevel()[96], 0.05f);
  EXPECT_GT(Sum(loud), Sum(quiet) * 7 / 5);
  int darker = 0;
  for (std::size_t i = 0; i < quiet.size(); ++i) darker += layertest::Brightness(loud[i]) < layertest::Brightness(quiet[i]);
  EXPECT_EQ(darker, 0);
}

}  // namespace
