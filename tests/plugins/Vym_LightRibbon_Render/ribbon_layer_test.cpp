// The light ribbon layer as the program meets it: loaded through the plug-in manager from a
// flow file, its values, and its pictures as the sound comes and goes.
#include "QelParameter.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "RibbonEffect.h"
#include "Vym_LightRibbon_Render.h"
#include "layer_engine.h"

namespace {

using layertest::GlowingPixels;

class LightRibbonLayer : public layertest::SoundLayerProgram {
 protected:
  LightRibbonLayer() : SoundLayerProgram(LIGHTRIBBON_FLOW_FILE, "LightRibbon", 2) {}
  void SetUp() override {
    SoundLayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_LightRibbon_Render*>(SoundLayerProgram::layer);
    effect = layer->m_pEffect;
  }
  std::vector<DWORD> Run(float& time, int frames, int pos = 0) {
    std::vector<DWORD> last;
    for (int i = 0; i < frames; ++i) {
      time += 0.05f;
      last = Picture(time, 0.05f, pos);
    }
    return last;
  }

  CVym_LightRibbon_Render* layer = nullptr;
  CRibbonEffect* effect = nullptr;
};

TEST_F(LightRibbonLayer, ValuesOfTheParameterAndTextureGroups) {
  CQelParameter* group = layer->QueryParameter("Parameter");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetValueNum(), 3);
  const struct {
    const char* name;
    float value;
  } rows[] = {{"明るさ", 1.0f}, {"回転速度", 0.2f}, {"長さ", 0.5f}};
  for (int i = 0; i < 3; ++i) {
    auto* v = static_cast<CQel_FloatValue*>(group->GetVariable(i));
    EXPECT_STREQ(v->GetPropertyName(), rows[i].name);
    EXPECT_EQ(v->GetVariableType(), 1);
    for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(v->GetValue(pos), rows[i].value) << rows[i].name;
  }
  CQelParameter* media = layer->QueryParameter("COMMONTEXTURE");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->GetValueNum(), 1);
  EXPECT_EQ(media->GetVariable(0), layer->m_pTexture);
  EXPECT_STREQ(layer->m_pTexture->GetPropertyName(), "Texture");
  EXPECT_EQ(layer->m_pTexture->GetVariableType(), 0);
  EXPECT_EQ(layer->m_pTexture->GetVariableSubType(), 5);
  EXPECT_EQ(layer->m_pTexture->GetData(0), -1);
  EXPECT_EQ(layer->GetActionStatus(), 2);  // sound-driven
}

TEST_F(LightRibbonLayer, RibbonsGlowWithTheMusicAndFadeInTheQuiet) {
  float time = 0.0f;
  // silence: the ribbons have no width and nothing is seen
  EXPECT_EQ(GlowingPixels(Run(time, 10)), 0);
  EXPECT_EQ(effect->m_fArcAngle[0], 0.0f);

  Loud();
  const std::vector<DWORD> loud = Run(time, 20);
  EXPECT_GT(engine->GetSoundCurrentLevel(), 60000);
  EXPECT_GT(GlowingPixels(loud), 100);
  EXPECT_GT(effect->m_fArcAngle[0], 0.0f);
  EXPECT_FLOAT_EQ(effect->m_fLength[0], 0.5f);
  EXPECT_FLOAT_EQ(effect->m_fRotationSpeed[0], 0.2f);
  EXPECT_FLOAT_EQ(effect->m_fBrightness[0], 1.0f);

  // against the hidden layer the mixer's picture stays dark
  layer->Show(0, false);
  EXPECT_EQ(GlowingPixels(Run(time, 1)), 0);
  layer->Show(0, true);

  // brighter with a higher brightness
  layer->m_pBrightness->SetValue(0, 0.2f);
  const int dim = layertest::LitPixels(Run(time, 1), 120);
  layer->m_pBrightness->SetValue(0, 1.0f);
  EXPECT_GT(layertest::LitPixels(Run(time, 1), 120), dim);

  // the quiet takes their width away
  Silent();
  Run(time, 150);
  EXPECT_EQ(GlowingPixels(Run(time, 1)), 0);
}

TEST_F(LightRibbonLayer, ThePreviewDrawsItsOwnRibbons) {
  float time = 0.0f;
  Loud();
  // the sound is taken in the output's frames, where the layer is hidden
  layer->Show(0, false);
  std::vector<DWORD> preview;
  for (int i = 0; i < 20; ++i) {
    time += 0.05f;
    Frame(0, time, 0.05f);
    preview = Picture(time, 0.05f, 1);
  }
  EXPECT_GT(GlowingPixels(preview), 20);
  EXPECT_GT(effect->m_fArcAngle[1], 0.0f);
  EXPECT_EQ(effect->m_fArcAngle[0], 0.0f);
}

TEST_F(LightRibbonLayer, DeviceResetKeepsTheRibbonsTurning) {
  float time = 0.0f;
  Loud();
  Run(time, 10);
  const float angle = effect->m_fArcAngle[0];
  ASSERT_GT(angle, 0.0f);
  ResetDevice();
  EXPECT_EQ(effect->m_fArcAngle[0], angle);  // cleared only by a reset of the effect
  ASSERT_NE(effect->m_pLine, nullptr);
  Loud();  // the restore ended the track's output
  EXPECT_GT(GlowingPixels(Run(time, 10)), 100);
}

}  // namespace
