// The movie particle layer of the built program folder: loaded from the flow file through the
// plug-in manager and drawn by the engine into the mixer's target from the live picture, still
// on the grid and exploded while the button is held.
#include "DX8ArcBall.h"
#include "QelCaptureMovieManager.h"
#include "Qel_EnumValue.h"
#include "TileParticleEffect.h"
#include "Vym_MovieParticle_Render.h"
#include "layer_device.h"

namespace {

using enginetest::kSize;
using enginetest::Near;
using layertest::LitPixels;

constexpr DWORD kRed = 0xC83214, kBlue = 0x1432C8;

class MovieParticleProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_MovieParticle_Render*>(ShowOnly("MovieParticle", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pType, nullptr) << "given its values by the flow file's mixer";
    layer->Show(0, false);
    Frame(0, 1.0f, 0.05f);  // takes a live sample: the newest ring frame becomes the live picture
    // the live picture: left half red, right half blue
    IDirect3DTexture8* texture = engine->GetCaptureMovieManager()->GetCurrentTexture(0);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
            0xFF000000 | (x < desc.Width / 2 ? kRed : kBlue);
    texture->UnlockRect(0);
  }

  // A frame too short to take a new live sample, so the picture stays as painted.
  void Still() { Frame(0, 1.0f, 0.001f); }

  int LitInRows(UINT from, UINT to) const {
    int lit = 0;
    for (UINT y = from; y < to; ++y)
      for (UINT x = 0; x < kSize; ++x) lit += layertest::Brightness(capture.At(x, y)) > 60;
    return lit;
  }

  CVym_MovieParticle_Render* layer = nullptr;
};

TEST_F(MovieParticleProgram, ThreeMirroredPicturesAcrossTheMiddle) {
  Still();
  EXPECT_EQ(LitPixels(capture.pixels), 0);
  layer->Show(0, true);
  Still();
  // the centre copy shows the picture mirrored: blue on its left, red on its right
  EXPECT_TRUE(Near(capture.At(25, kSize / 2), kBlue, 16));
  EXPECT_TRUE(Near(capture.At(39, kSize / 2), kRed, 16));
  // copies to the left and right, and nothing above and below the band
  EXPECT_GT(layertest::Brightness(capture.At(4, kSize / 2)), 60);
  EXPECT_GT(layertest::Brightness(capture.At(kSize - 5, kSize / 2)), 60);
  EXPECT_EQ(LitInRows(0, 12), 0);
  EXPECT_EQ(LitInRows(kSize - 12, kSize), 0);
}

TEST_F(MovieParticleProgram, HeldButtonExplodesTheTiles) {
  layer->Show(0, true);
  Still();
  const std::vector<DWORD> still = capture.pixels;
  CDX8ArcBall* arcball = engine->GetArcBall();
  ASSERT_NE(arcball, nullptr);
  arcball->m_bDrag = 1;
  layer->m_pEffect->m_fFlight[0] = 1.5f;  // as after a second and a half held
  Still();
  arcball->m_bDrag = 0;
  // tiles fly out above and below the band, and the band opens
  EXPECT_GT(LitInRows(0, 12) + LitInRows(kSize - 12, kSize), 20);
  int changed = 0;
  for (std::size_t i = 0; i < still.size(); ++i) changed += still[i] != capture.pixels[i];
  EXPECT_GT(changed, static_cast<int>(kSize * kSize / 8));
}

}  // namespace
