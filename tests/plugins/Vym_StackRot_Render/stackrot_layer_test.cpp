// The stack rot layer as the program meets it: loaded through the plug-in manager from a flow
// file and drawn by the engine into the mixer's target from a texture slot.
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "StackRotFlashArt.h"
#include "Vym_StackRot_Render.h"
#include "layer_engine.h"

namespace {

using layertest::GlowingPixels;

class StackRotLayer : public layertest::SoundLayerProgram {
 protected:
  StackRotLayer() : SoundLayerProgram(STACKROT_FLOW_FILE, "StackRot", 2) {}
  void SetUp() override {
    SoundLayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_StackRot_Render*>(SoundLayerProgram::layer);
    // a grey texture in slot 3
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF404040;
    texture->UnlockRect(0);
    ASSERT_EQ(engine->GetTextureManager()->RegisterTexture(3, D3DPOOL_MANAGED, texture), 0);
  }
  std::vector<DWORD> Run(int frames, int pos = 0) {
    std::vector<DWORD> last;
    for (int i = 0; i < frames; ++i) {
      time += 0.05f;
      last = Picture(time, 0.05f, pos);
    }
    return last;
  }

  float time = 0.0f;
  CVym_StackRot_Render* layer = nullptr;
};

TEST_F(StackRotLayer, FigureAddsOntoTheImageWhereTheLayerIsShown) {
  // an empty slot: nothing, and the figure waits
  EXPECT_EQ(GlowingPixels(Run(3)), 0);
  ASSERT_NE(layer->m_pShape[0], nullptr);
  EXPECT_EQ(layer->m_pShape[0]->m_fTime, 0.0f);

  layer->m_pTexture->SetData(0, 3);
  EXPECT_GT(GlowingPixels(Run(3)), 200);
  EXPECT_GT(layer->m_pShape[0]->m_fTime, 0.0f);

  layer->Show(0, false);
  EXPECT_EQ(GlowingPixels(Run(1)), 0);
  layer->Show(0, true);

  // taken off the dark image instead, nothing is left to see
  layer->m_pBlend->SetValue(0, 1);
  EXPECT_EQ(GlowingPixels(Run(1)), 0);
  layer->m_pBlend->SetValue(0, 0);

  // every figure is in view of its camera
  for (int type = 0; type < 4; ++type) {
    layer->m_pType->SetValue(0, static_cast<BYTE>(type));
    EXPECT_GT(GlowingPixels(Run(2)), 50) << type;
    EXPECT_EQ(layer->m_pShape[0]->m_nType, type);
  }
}

TEST_F(StackRotLayer, ThePreviewHasItsOwnFigureAndADeviceResetStartsThemAgain) {
  layer->m_pTexture->SetData(1, 3);
  layer->m_pType->SetValue(1, 1);
  layer->Show(0, false);
  EXPECT_GT(GlowingPixels(Run(4, 1)), 20);
  EXPECT_GT(layer->m_pShape[1]->m_fTime, 0.0f);
  EXPECT_EQ(layer->m_pShape[1]->m_nType, 1);
  EXPECT_EQ(layer->m_pShape[0]->m_fTime, 0.0f);

  ResetDevice();
  EXPECT_EQ(layer->m_pShape[1]->m_fTime, 0.0f);
  EXPECT_EQ(layer->m_pShape[1]->m_nType, 0);
  EXPECT_GT(GlowingPixels(Run(2, 1)), 20);
  EXPECT_EQ(layer->m_pShape[1]->m_nType, 1);  // the selection taken again
}

TEST_F(StackRotLayer, TheSoundSpeedsTheFigureUp) {
  layer->m_pTexture->SetData(0, 3);
  layer->m_pSpeed->SetValue(0, 0.0f);
  Run(5);
  EXPECT_EQ(layer->m_pShape[0]->m_fTime, 0.0f) << "silence and no speed: the figure stands";
  Loud();
  Run(10);
  EXPECT_GT(layer->m_pShape[0]->m_fTime, 0.2f);
}

}  // namespace
