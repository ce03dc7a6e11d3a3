// The spike ball layer as the program meets it: loaded through the plug-in manager from a flow
// file, its values, its camera, and its pictures as the sound comes and goes.
#include <cmath>

#include "QelParameter.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "SpikeBallEffect.h"
#include "Vym_SpikeBall_Render.h"
#include "layer_engine.h"

namespace {

using layertest::GlowingPixels;
using layertest::Light;

class SpikeBallLayer : public layertest::SoundLayerProgram {
 protected:
  SpikeBallLayer() : SoundLayerProgram(SPIKEBALL_FLOW_FILE, "SpikeBall", 2) {}
  void SetUp() override {
    SoundLayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    layer = static_cast<CVym_SpikeBall_Render*>(SoundLayerProgram::layer);
    effect = layer->m_pEffect;
  }
  // Frames of pos 0 from time on, `elapsed` apart; the last picture.
  std::vector<DWORD> Run(float& time, int frames, float elapsed = 0.05f) {
    std::vector<DWORD> last;
    for (int i = 0; i < frames; ++i) {
      time += elapsed;
      last = Picture(time, elapsed);
    }
    return last;
  }
  int Raised(int pos) const {
    int n = 0;
    for (const SpikeState& s : effect->m_pGroup[pos]->m_pMesh->m_Spikes) n += s.height > CSpikeMesh::kMinHeight;
    return n;
  }

  CVym_SpikeBall_Render* layer = nullptr;
  CSpikeBallEffect* effect = nullptr;
};

TEST_F(SpikeBallLayer, ValuesOfTheParameterAndTextureGroups) {
  CQelParameter* group = layer->QueryParameter("Parameter");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetValueNum(), 5);
  const struct {
    const char* name;
    BYTE kind;
    float value;
  } rows[] = {{"明るさ", 1, 0.5f}, {"刺の長さ", 1, 0.2f}, {"刺の移動速度", 1, 0.5f}, {"カメラ速度", 1, 0.5f},
              {"加算合成", 2, 0.0f}};
  for (int i = 0; i < 5; ++i) {
    CQelValueBase* v = group->GetVariable(i);
    EXPECT_STREQ(v->GetPropertyName(), rows[i].name);
    EXPECT_EQ(v->GetVariableType(), rows[i].kind) << rows[i].name;
    for (int pos = 0; pos < 2; ++pos) {
      if (rows[i].kind == 1)
        EXPECT_EQ(static_cast<CQel_FloatValue*>(v)->GetValue(pos), rows[i].value) << rows[i].name;
      else
        EXPECT_EQ(static_cast<CQel_EnumValue*>(v)->GetSelectedIndex(pos), 0);
    }
  }
  EXPECT_EQ(group->GetVariable(4), layer->m_pAdditive);
  ASSERT_EQ(layer->m_pAdditive->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer->m_pAdditive->GetCandidacy(0), "No");
  EXPECT_STREQ(layer->m_pAdditive->GetCandidacy(1), "Yes");
  EXPECT_TRUE(layer->m_pAdditive->m_bBooleanType);

  CQelParameter* media = layer->QueryParameter("COMMONTEXTURE");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(media->GetValueNum(), 1);
  EXPECT_STREQ(media->GetVariable(0)->GetPropertyName(), "Texture");
  EXPECT_EQ(media->GetVariable(0)->GetVariableType(), 0);
  EXPECT_EQ(media->GetVariable(0)->GetVariableSubType(), 5);
  EXPECT_EQ(layer->m_pTexture->GetData(0), -1);
  EXPECT_EQ(layer->m_pTexture->GetData(1), -1);
  EXPECT_EQ(layer->GetActionStatus(), 2);  // sound-driven
}

TEST_F(SpikeBallLayer, CameraSwingsAtTheSpeedOfItsPos) {
  layer->m_pCameraSpeed->SetValue(0, 0.25f);
  layer->m_pSpikeLength->SetValue(0, 0.4f);
  layer->m_pSpikeSpeed->SetValue(0, 0.75f);
  layer->m_pBrightness->SetValue(0, 0.8f);
  float time = 0.0f;
  Run(time, 4, 0.1f);
  EXPECT_NEAR(layer->m_fCameraAngle[0], 0.2f, 1e-5f);  // 0.25 x 0.4 s x 2
  EXPECT_EQ(layer->m_fCameraAngle[1], 0.0f);
  const D3DXVECTOR3 eye = CVym_SpikeBall_Render::CameraEye(0.2f);
  EXPECT_NEAR(eye.x, 70.0f * std::sin(0.1f), 1e-4f);
  EXPECT_NEAR(eye.y, 5.0f * std::cos(0.02f), 1e-4f);
  EXPECT_NEAR(eye.z, 60.0f * std::cos(0.18f), 1e-4f);
  D3DXMATRIXA16 view;
  const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(effect->m_matView.m[i / 4][i % 4], view.m[i / 4][i % 4], 1e-4f) << i;
  EXPECT_FLOAT_EQ(effect->m_fSpikeLength[0], 0.4f);
  EXPECT_FLOAT_EQ(effect->m_fSpikeSlowness[0], 0.25f);
  EXPECT_FLOAT_EQ(effect->m_fBrightness[0], 0.8f);
  EXPECT_FLOAT_EQ(effect->m_pGroup[0]->m_fMaxHeight, 6.0f);
  EXPECT_FLOAT_EQ(effect->m_pGroup[0]->m_fDuration, 1.25f);
  EXPECT_EQ(effect->m_fTempo, 120.0f);
}

TEST_F(SpikeBallLayer, SpikesShootOutWithTheMusicAndSinkInTheQuiet) {
  float time = 0.0f;
  layer->m_pSpikeSpeed->SetValue(0, 0.9f);  // moves of half a second
  // silence from the start: every spike stays in the ball and nothing is drawn
  EXPECT_EQ(GlowingPixels(Run(time, 20)), 0);
  EXPECT_EQ(Raised(0), 0);

  Loud();
  const std::vector<DWORD> loud = Run(time, 30);
  EXPECT_GT(engine->GetSoundCurrentLevel(), 60000);
  EXPECT_GT(Raised(0), 30);
  EXPECT_GT(GlowingPixels(loud), 40);

  // hidden, the layer leaves the mixer's picture dark
  layer->Show(0, false);
  EXPECT_EQ(GlowingPixels(Run(time, 1)), 0);
  layer->Show(0, true);

  // the quiet sinks them all (at most 3 high, 0.5 per move) and the picture empties
  Silent();
  Run(time, 140);
  EXPECT_EQ(Raised(0), 0);
  EXPECT_EQ(GlowingPixels(Run(time, 1)), 0);
}

TEST_F(SpikeBallLayer, AdditiveBlendingAddsWhateverTheAlpha) {
  float time = 0.0f;
  layer->m_pSpikeSpeed->SetValue(0, 0.9f);
  Loud();
  Run(time, 30);
  ASSERT_GT(Raised(0), 30);
  // the same spikes and camera twice: a frame of no elapsed time at the same time moves nothing
  const std::vector<DWORD> blended = Picture(time, 0.0f);
  layer->m_pAdditive->SetValue(0, 1);
  const std::vector<DWORD> added = Picture(time, 0.0f);
  int darker = 0;
  for (std::size_t i = 0; i < added.size(); ++i) darker += layertest::Brightness(added[i]) + 6 < layertest::Brightness(blended[i]);
  EXPECT_EQ(darker, 0);
  EXPECT_GT(Light(added), Light(blended) + 300);
}

TEST_F(SpikeBallLayer, ThePreviewDrawsItsOwnTwoBalls) {
  float time = 0.0f;
  Loud();
  // the sound is taken in the output's frames, where the layer is hidden
  layer->Show(0, false);
  for (int i = 0; i < 40; ++i) {
    time += 0.05f;
    Frame(0, time, 0.05f);
    Frame(1, time, 0.05f);
  }
  EXPECT_GT(Raised(1), 30);
  EXPECT_EQ(Raised(0), 0);  // the output's balls did not move
  EXPECT_GT(GlowingPixels(capture.pixels), 0);
}

TEST_F(SpikeBallLayer, DeviceResetLowersEverySpikeAndRestartsTheCamera) {
  float time = 0.0f;
  Loud();
  Run(time, 30);
  ASSERT_GT(Raised(0), 30);
  ASSERT_GT(layer->m_fCameraAngle[0], 0.0f);
  ResetDevice();
  EXPECT_EQ(Raised(0), 0);
  for (const SpikeState& s : effect->m_pGroup[0]->m_pMesh->m_Spikes) EXPECT_LT(s.start, 0.0f);
  EXPECT_EQ(layer->m_fCameraAngle[0], 0.0f);
  EXPECT_EQ(layer->m_fCameraAngle[1], 0.0f);
  // and the layer draws again on the restored device (whose restore ended the track's output)
  Loud();
  Run(time, 30);
  EXPECT_GT(Raised(0), 30);
  EXPECT_GT(GlowingPixels(capture.pixels), 40);
}

}  // namespace
