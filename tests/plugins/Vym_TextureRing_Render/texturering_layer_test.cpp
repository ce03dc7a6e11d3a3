// The texture ring layer as the program meets it: loaded through the plug-in manager from a
// flow file, its values, and its rings drawn by the engine from a picture slot.
#include <cstdlib>

#include "QelParameter.h"
#include "QelTextureManager.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "TextureRingEffect.h"
#include "Vym_TextureRing_Render.h"
#include "layer_engine.h"

namespace {

using layertest::GlowingPixels;
using layertest::Light;

class TextureRingLayer : public layertest::SoundLayerProgram {
 protected:
  TextureRingLayer() : SoundLayerProgram(TEXTURERING_FLOW_FILE, "TextureRing", 2) {}
  void SetUp() override {
    SoundLayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_TextureRing_Render*>(SoundLayerProgram::layer);
    effect = layer->m_pEffect;
    // a white 256 x 64 picture in slot 2
    auto* pixels = static_cast<DWORD*>(std::malloc(256 * 64 * 4));
    for (int i = 0; i < 256 * 64; ++i) pixels[i] = 0xFFFFFFFF;
    ASSERT_EQ(engine->GetTextureManager()->RegisterDIB(2, 256, 64, pixels), 0);
  }
  // Frames of pos until the rings are in view; the brightest picture seen.
  std::vector<DWORD> Run(float& time, int frames, int pos = 0) {
    std::vector<DWORD> best;
    long long most = -1;
    for (int i = 0; i < frames; ++i) {
      time += 0.1f;
      std::vector<DWORD> picture = Picture(time, 0.1f, pos);
      if (Light(picture) > most) {
        most = Light(picture);
        best = std::move(picture);
      }
    }
    return best;
  }

  CVym_TextureRing_Render* layer = nullptr;
  CTextureRingEffect* effect = nullptr;
};

TEST_F(TextureRingLayer, ValuesOfTheParameterAndPictureGroups) {
  CQelParameter* group = layer->QueryParameter("Parameter");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetValueNum(), 3);
  const struct {
    const char* name;
    float value;
  } rows[] = {{"明るさ", 1.0f}, {"速度", 0.5f}, {"直径", 0.5f}};
  for (int i = 0; i < 3; ++i) {
    auto* v = static_cast<CQel_FloatValue*>(group->GetVariable(i));
    EXPECT_STREQ(v->GetPropertyName(), rows[i].name);
    EXPECT_EQ(v->GetVariableType(), 1);
    for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(v->GetValue(pos), rows[i].value) << rows[i].name;
  }
  CQelParameter* media = layer->QueryParameter("COMMONPICTURE");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->GetValueNum(), 1);
  EXPECT_EQ(media->GetVariable(0), layer->m_pPicture);
  EXPECT_STREQ(layer->m_pPicture->GetPropertyName(), "Picture");
  EXPECT_EQ(layer->m_pPicture->GetVariableType(), 0);
  EXPECT_EQ(layer->m_pPicture->GetVariableSubType(), 8);
  for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(layer->m_pPicture->GetData(pos), -1);
  EXPECT_NE(effect->m_pDynamicVB, nullptr) << "the engine's buffer of 20-byte vertices";
  EXPECT_EQ(layer->GetActionStatus(), 0);
}

TEST_F(TextureRingLayer, WithoutAPictureNothingIsDrawnAndTheRingsStandStill) {
  float time = 0.0f;
  Loud();
  const D3DXVECTOR3 anchor = effect->m_vAnchor[0][0];
  EXPECT_EQ(GlowingPixels(Run(time, 10)), 0);
  EXPECT_EQ(effect->m_fAngle[0], 0.0f);
  EXPECT_EQ(effect->m_vAnchor[0][0], anchor);
  // a slot that holds no picture is the same
  layer->m_pPicture->SetData(0, 7);
  EXPECT_EQ(GlowingPixels(Run(time, 5)), 0);
  EXPECT_EQ(effect->m_fAngle[0], 0.0f);
}

TEST_F(TextureRingLayer, RingsOfThePictureAddUpWhereTheLayerIsShown) {
  float time = 0.0f;
  layer->m_pPicture->SetData(0, 2);
  layer->m_pDiameter->SetValue(0, 1.5f);  // rings large enough to be seen on the small target
  const std::vector<DWORD> shown = Run(time, 40);
  EXPECT_GT(GlowingPixels(shown), 100);
  EXPECT_GT(effect->m_fAngle[0], 3.0f);
  EXPECT_FLOAT_EQ(effect->m_Ring[0].m_fVExtent, 1.0f);  // 256 wide
  EXPECT_NEAR(effect->m_Ring[0].m_fRadius, 1.6f * 0.6f, 1e-3f);  // silence

  // against the hidden layer the mixer's picture stays dark
  layer->Show(0, false);
  EXPECT_EQ(GlowingPixels(Picture(time + 0.1f, 0.1f)), 0);
  layer->Show(0, true);

  // the sound swells the rings
  Loud();
  Run(time, 30);
  EXPECT_GT(effect->m_fSmoothLevel[0], 0.5f);
  EXPECT_GT(effect->m_Ring[0].m_fRadius, 0.96f * 2.0f);
  Silent();
  Run(time, 150);
  EXPECT_NEAR(effect->m_Ring[0].m_fRadius, 0.96f, 0.05f);
}

TEST_F(TextureRingLayer, ThePreviewDrawsItsOwnRingsAndSurvivesADeviceReset) {
  float time = 0.0f;
  layer->m_pPicture->SetData(1, 2);
  layer->m_pDiameter->SetValue(1, 1.5f);
  layer->Show(0, false);
  EXPECT_GT(GlowingPixels(Run(time, 17, 1)), 20);
  EXPECT_GT(effect->m_fAngle[1], 0.0f);
  EXPECT_EQ(effect->m_fAngle[0], 0.0f);

  // the rings go on from where they were (they drift away from the camera for good, so the
  // reset comes while they are in view)
  const float angle = effect->m_fAngle[1];
  ResetDevice();
  EXPECT_EQ(effect->m_fAngle[1], angle);
  EXPECT_NE(effect->m_pDynamicVB, nullptr);
  EXPECT_GT(GlowingPixels(Run(time, 10, 1)), 20);
}

}  // namespace
