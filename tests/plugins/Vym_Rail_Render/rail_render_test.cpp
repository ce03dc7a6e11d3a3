// The rail layer on a headless device, loaded through the plug-in manager from a flow file with
// the blur mixer: its shaders and font, the network against a hidden layer, the head-up line of
// the output, the texture, the brightness and the cameras.
#include <vector>

#include "DX8AdvancedFont.h"
#include "QelTextureManager.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "RailEffect.h"
#include "Vym_Rail_Render.h"
#include "engine_fixture.h"
#include "layer_program.h"
#include "stripes_texture.h"

namespace {

using enginetest::kSize;
using programtest::ChangedPixels;
using programtest::Light;
using programtest::LitPixels;

constexpr int kSlot = 3;
constexpr float kElapsed = 0.1f;

// Pixels that differ at all: the head-up line is small on a 64 x 64 target.
int Differing(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return n;
}

// The blur mixer with this layer alone, shown on both pos, the striped texture in slot 3.
class RailProgram : public programtest::LayerProgram {
 protected:
  RailProgram() : LayerProgram(RAIL_FLOW_FILE, "Rail") {}
  void SetUp() override {
    LayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layertest::RegisterStripes(device, engine->GetTextureManager(), kSlot);
    if (HasFatalFailure()) return;
    rail = static_cast<CVym_Rail_Render*>(layer);
    effect = rail->m_pEffect;
    mixer->Show(1, true);
    layer->Show(1, true);
  }

  // Frames of pos up to `seconds` of the network's life (at most 30 s of frames, since a hidden
  // layer's clock stands still); the picture of the last.
  std::vector<DWORD> Run(int pos, float seconds) {
    for (int frame = 0; frame < 300 && effect->m_fTime[pos] + kElapsed < seconds; ++frame) {
      now += kElapsed;
      Frame(pos, now, kElapsed);
    }
    return Still(pos);
  }
  // A frame of pos that moves nothing: the same state drawn again.
  std::vector<DWORD> Still(int pos) {
    Frame(pos, now, 0.0f);
    return capture.pixels;
  }

  CVym_Rail_Render* rail = nullptr;
  CRailEffect* effect = nullptr;
  float now = 0.0f;
};

TEST_F(RailProgram, ShadersAndFontComeFromTheEngine) {
  const struct {
    const char* guid;
    int slot;
  } rows[] = {{"B9DA6C2B-2366-4491-98CA-FC9F820F95CD", 0},
              {"ACBE82B2-561E-42e1-BD3D-43D269643CFE", 1},
              {"ABEA3AF0-503B-4d33-A6A4-ADCB2572150B", 3}};
  for (const auto& row : rows) {
    DWORD handle = 0;
    EXPECT_EQ(engine->QueryShaderHandle(row.guid, &handle), S_OK) << row.guid;
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(effect->m_dwShader[row.slot], handle) << row.guid;
  }
  ASSERT_NE(rail->m_pFont, nullptr);
  EXPECT_EQ(effect->m_pSlot[1], rail->m_pFont);
  EXPECT_EQ(effect->m_pSlot[0], static_cast<void*>(engine->GetArcBall()));
  EXPECT_STREQ(rail->m_pFont->m_szFace, "Arial");
  EXPECT_EQ(rail->m_pFont->GetFontHeight(), 16u);
  EXPECT_EQ(rail->m_pFont->m_dwTexWidth, 256u);
  EXPECT_EQ(rail->m_pFont->m_dwTexHeight, 16u);
  CDX8AdvancedFont* cached = nullptr;
  EXPECT_EQ(engine->QueryAdvancedFont(device, "Arial", 16, 256, 16, cached), 0);
  EXPECT_EQ(cached, rail->m_pFont) << "one font of the engine's cache";

  // a lost device: the font and shaders come back and the rails are drawn again
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  EXPECT_EQ(effect->m_pSlot[1], rail->m_pFont);
  EXPECT_GT(LitPixels(Run(1, 5.0f)), 0);
}

TEST_F(RailProgram, NetworkShowsAgainstAHiddenLayerAndFadesIn) {
  layer->Show(1, false);
  EXPECT_EQ(LitPixels(Run(1, 5.0f)), 0);
  EXPECT_EQ(effect->m_pRoot[1], nullptr) << "a hidden layer is not driven";

  layer->Show(1, true);
  const std::vector<DWORD> early = Run(1, 1.0f);
  const std::vector<DWORD> grown = Run(1, 6.0f);
  EXPECT_GT(LitPixels(grown), static_cast<int>(kSize * kSize / 50));
  EXPECT_LT(LitPixels(grown), static_cast<int>(kSize * kSize)) << "rails, not a fill";
  EXPECT_GT(Light(grown), Light(early)) << "faded in and grown";
}

TEST_F(RailProgram, OutputShowsTheHeadUpLineThePreviewDoesNot) {
  for (int pos = 0; pos < 2; ++pos) {
    Run(pos, 6.0f);
    const std::vector<DWORD> with = Still(pos);
    void* font = effect->m_pSlot[1];
    effect->m_pSlot[1] = nullptr;
    const std::vector<DWORD> without = Still(pos);
    effect->m_pSlot[1] = font;
    if (pos == 0)
      EXPECT_GT(Differing(with, without), 10) << "the camera position on the output";
    else
      EXPECT_EQ(Differing(with, without), 0) << "nothing on the preview";
  }
  // the line printed is the output's camera position
  EXPECT_GT(rail->m_pFont->m_TextSize.cx, 16);
  EXPECT_GT(rail->m_pFont->m_fUsedWidth, 0.0f);
}

TEST_F(RailProgram, TextureBrightnessAndCameraChangeThePicture) {
  const std::vector<DWORD> white = Run(1, 6.0f);
  rail->m_pTexture->SetData(1, kSlot);
  const std::vector<DWORD> striped = Still(1);
  EXPECT_NE(effect->m_pTexture[1], nullptr);
  EXPECT_LT(Light(striped), Light(white)) << "grey stripes on the rails";
  EXPECT_GT(LitPixels(striped), 0);

  rail->m_pBrightness->SetValue(1, 0.0f);
  EXPECT_EQ(LitPixels(Still(1)), 0);
  rail->m_pBrightness->SetValue(1, 0.5f);

  rail->m_pCamera->SetValue(1, 1);  // "頭上"
  const std::vector<DWORD> above = Still(1);
  EXPECT_GT(LitPixels(above), 0);
  EXPECT_GT(ChangedPixels(striped, above), static_cast<int>(kSize * kSize / 20));
}

}  // namespace
