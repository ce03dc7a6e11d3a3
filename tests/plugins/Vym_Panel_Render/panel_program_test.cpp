// The panel layer of the built program folder: loaded from the flow file through the plug-in
// manager and drawn by the engine into the mixer's target from the live-input ring or from the
// final output.
#include "QelCaptureMovieManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Vym_Panel_Render.h"
#include "layer_device.h"

namespace {

using enginetest::kSize;
using enginetest::Near;
using layertest::LitPixels;

// A colour of its own for the frame k samples back.
DWORD RingColor(int k) { return static_cast<DWORD>(((k % 4) * 60 + 20) << 16 | ((k / 4) * 60 + 20) << 8 | 100); }

class PanelProgram : public layertest::ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_Panel_Render*>(ShowOnly("Panel", 0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->m_pType, nullptr) << "given its values by the flow file's mixer";
    ring = engine->GetCaptureMovieManager();
    ASSERT_TRUE(ring->IsExistsTextureBuffer());
    for (int k = 0; k < 16; ++k) {
      IDirect3DTexture8* texture = ring->GetCurrentTexture(k);
      D3DSURFACE_DESC desc{};
      ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
      for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x)
          reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF000000 | RingColor(k);
      texture->UnlockRect(0);
    }
  }

  // A frame too short to take a new live sample, so the ring stays as filled.
  void Still(int pos) { Frame(pos, 1.0f, 0.001f); }

  CVym_Panel_Render* layer = nullptr;
  CQelCaptureMovieManager* ring = nullptr;
};

TEST_F(PanelProgram, TilesShowTheNewestFrameTopLeftAndOlderOnesOnwards) {
  layer->m_pAdjustment->SetValue(0, 1.0f);  // the grid fills the target
  layer->Show(0, false);
  Still(0);
  EXPECT_EQ(LitPixels(capture.pixels), 0);
  layer->Show(0, true);
  Still(0);
  const UINT tile = kSize / 4;
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(Near(capture.At(k * tile + tile / 2, r * tile + tile / 2), RingColor(r * 4 + k), 12))
          << "row " << r << " column " << k;

  // the default adjustment leaves the lower right of the target dark
  layer->m_pAdjustment->SetValue(0, 0.5f);
  Still(0);
  EXPECT_TRUE(Near(capture.At(2, 2), RingColor(0), 12));
  EXPECT_TRUE(Near(capture.At(kSize - 4, kSize - 4), 0, 12));
}

TEST_F(PanelProgram, RowAndColumnShowTheirPanels) {
  layer->m_pType->SetValue(0, 1);
  Still(0);
  // three panels across the middle third of the height, newest on the left
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Near(capture.At(i * kSize / 3 + kSize / 6, kSize / 2), RingColor(i), 12)) << i;
  EXPECT_TRUE(Near(capture.At(kSize / 2, 3), 0, 12));

  layer->m_pType->SetValue(0, 2);
  Still(0);
  // the column in the middle third of the width, newest panel at the top
  EXPECT_TRUE(Near(capture.At(kSize / 2, kSize / 6), RingColor(0), 12));
  EXPECT_TRUE(Near(capture.At(kSize / 2, kSize / 2), RingColor(1), 12));
  EXPECT_TRUE(Near(capture.At(3, kSize / 2), 0, 12));
}

TEST_F(PanelProgram, PreviewShowsTheOutputsFinalPictureOnEveryTile) {
  layer->m_pType->SetValue(0, 1);
  Still(0);  // the output: a row across the middle third, dark above and below
  ASSERT_TRUE(Near(capture.At(kSize / 2, 3), 0, 12));
  ASSERT_GT(LitPixels(capture.pixels), static_cast<int>(kSize * kSize / 4));
  ShowOnly("Panel", 1);
  layer->m_pInput->SetValue(1, 1);
  layer->m_pAdjustment->SetValue(1, 1.0f);
  Still(1);
  // each tile holds the output shrunk: dark at its top, the row's band through its middle
  // (a ring frame would light it all)
  const UINT tile = kSize / 4;
  for (int i = 0; i < 16; ++i) {
    const UINT x = (i % 4) * tile + tile / 2, y = (i / 4) * tile;
    EXPECT_TRUE(Near(capture.At(x, y + 2), 0, 16)) << i;
    EXPECT_GT(layertest::Brightness(capture.At(x, y + tile / 2)), 60) << i;
  }
}

}  // namespace
