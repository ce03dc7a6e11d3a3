// The GBlob layer: its values as the operator sees them, its clocks and beats, the camera's beat
// jumps, the wobbling blob's displacement and the tentacle figure, driven without a device.
#include <cmath>
#include <string>
#include <vector>

#include "BlobShape.h"
#include "CubeTentacle.h"
#include "DX8w52PrimObj_Blob.h"
#include "GBlobEffect.h"
#include "QelParameter.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_GBlob_Render.h"
#include "library_layer.h"
#include "win/crt.h"
#include "win/resource.h"

namespace plugintest {
namespace {

// A GBlob layer made by its library, with its values registered.
class GBlobLayer : public layertest::LibraryLayer<CVym_GBlob_Render> {
 protected:
  // The library is loaded by name, and the layer made by it is available as layer.
  GBlobLayer() : LibraryLayer("Vym_GBlob_Render") {}
  void SetUp() override {
    LibraryLayer::SetUp();
    // effect is taken only when the layer was made, so tests must not use it if SetUp failed.
    if (layer) effect = layer->m_pEffect;
  }
  CGBlobEffect* effect = nullptr;
};

TEST_F(GBlobLayer, ValuesOfTheActionAndTextureGroups) {
  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 4);
  const struct {
    const char* name;
    BYTE kind;
    float value;
  } rows[] = {{"ﾀｲﾌﾟ", 2, 0.0f}, {"明るさ", 1, 1.0f}, {"動きの速さ", 1, 0.5f}, {"視点の移動", 1, 0.5f}};
  for (int i = 0; i < 4; ++i) {
    CQelValueBase* value = action->GetVariable(i);
    EXPECT_STREQ(value->GetPropertyName(), rows[i].name);
    EXPECT_EQ(value->GetVariableType(), rows[i].kind) << rows[i].name;
    if (rows[i].kind == 1) {
      for (int pos = 0; pos < 2; ++pos)
        EXPECT_EQ(static_cast<CQel_FloatValue*>(value)->GetValue(pos), rows[i].value) << rows[i].name;
    }
  }
  // the shape value is named by entry 1 of the library's string table
  const win::ResourceData entry = win::FindResourceData("Vym_GBlob_Render.dll", "RT_STRING", 1);
  ASSERT_TRUE(entry);
  EXPECT_EQ(std::string(static_cast<const char*>(entry.data), entry.size), "ﾀｲﾌﾟ");
  // There are three figures, not a boolean switch. Both positions start on figure 0.
  ASSERT_EQ(layer->m_pType->GetCandidacyCount(), 3);
  EXPECT_STREQ(layer->m_pType->GetCandidacy(0), "超2次楕円体");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(1), "格子触手");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(2), "蠢");
  EXPECT_FALSE(layer->m_pType->m_bBooleanType);
  for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(layer->m_pType->GetSelectedIndex(pos), 0);

  ExpectTextureMedium(layer->m_pTexture);
  EXPECT_EQ(layer->GetActionStatus(), 0);
}

TEST_F(GBlobLayer, FrameCopiesTheValuesOfItsPos) {
  layer->m_pBrightness->SetValue(1, 0.25f);
  layer->m_pSpeed->SetValue(1, 0.75f);
  layer->m_pJump->SetValue(1, 0.125f);
  layer->m_pType->SetValue(1, 2);
  Frames(1, 1, 0.1f);
  EXPECT_EQ(effect->Brightness(1), 0.25f);
  EXPECT_EQ(effect->Speed(1), 0.75f);
  EXPECT_EQ(effect->JumpAmount(1), 0.125f);
  EXPECT_EQ(effect->m_byMode[1], 2);
  EXPECT_EQ(effect->m_byMode[0], 0);
  // No engine has registered a texture, so the effect's texture for pos 1 stays null.
  EXPECT_EQ(effect->m_pTexture[1], nullptr);
  // The clock advances by elapsed x 2 x speed, which gives 0.1 x 2 x 0.75 = 0.15.
  EXPECT_NEAR(effect->m_fTime[1], 0.1f * 2.0f * 0.75f, 1e-6f);
}

TEST_F(GBlobLayer, TypeChangeResetsTheCameraOfItsPos) {
  layer->m_pType->SetValue(0, 1);
  Frames(0, 12, 0.1f);
  // After 12 frames of figure 1, the camera has taken that figure's fixed look-at point and eye
  // depth.
  EXPECT_EQ(effect->m_vLookAt[0].y, -5.0f);
  EXPECT_EQ(effect->m_vLookAt[0].z, -10.0f);
  EXPECT_EQ(effect->m_vEye[0].z, -20.0f);
  Frames(1, 3, 0.1f);
  const float otherClock = effect->m_fTime[1];

  // Each switch (1 to 0, then 0 to 1) restarts the beat timer and the clock before the frame adds
  // its 0.1. The clock step is 0.1 x 2 x 0.5, also 0.1.
  for (BYTE type : {0, 1}) {
    layer->m_pType->SetValue(0, type);
    Frames(0, 1, 0.1f);
    // The frame consumes the change mark, so the next frame will not reset again.
    EXPECT_FALSE(layer->m_pType->IsChange(0));
    EXPECT_NEAR(effect->m_fBeatTimer[0], 0.1f, 1e-6f) << "restarted, then one frame";
    EXPECT_NEAR(effect->m_fTime[0], 0.1f, 1e-6f);
    EXPECT_EQ(effect->m_vLookAt[0].x, 0.0f);
  }
  // Only the switched position is reset, and the other position's clock stays where it was.
  EXPECT_EQ(effect->m_fTime[1], otherClock);
}

TEST(GBlobEffect, BeatTimerRunsOnWallTimeAndTheClockAtTwiceTheSpeed) {
  const struct {
    float speed, elapsed, clock;
  } rows[] = {{0.5f, 0.1f, 0.1f}, {1.0f, 0.1f, 0.2f}, {0.0f, 0.1f, 0.0f}, {0.25f, 0.04f, 0.02f}};
  for (const auto& r : rows) {
    CGBlobEffect effect;
    effect.m_fPair[0][0] = r.speed;
    effect.m_fSoundLevel = 0.8f;
    effect.FrameMove(0, nullptr, 0.0f, r.elapsed);
    EXPECT_NEAR(effect.m_fBeatTimer[0], r.elapsed, 1e-6f) << r.speed;
    EXPECT_NEAR(effect.m_fTime[0], r.clock, 1e-6f) << r.speed;
    // The level follows a louder sound at once.
    EXPECT_EQ(effect.m_fLevel[0], 0.8f);
    // silence: the follower decays at the speed's rate
    effect.m_fSoundLevel = 0.0f;
    effect.FrameMove(0, nullptr, 0.0f, r.elapsed);
    // In silence the level falls by 2 x the clock step per frame. For speed 0.5 and 0.1 s this is
    // 0.8 x (1 - 0.2) = 0.64. Speed 0 holds the level.
    EXPECT_NEAR(effect.m_fLevel[0], 0.8f * (1.0f - 2.0f * r.clock), 1e-6f) << r.speed;
    EXPECT_EQ(effect.m_fBeatTimer[1], 0.0f);
  }
}

TEST(GBlobEffect, ABeatComesEveryBeatLengthOfWallTime) {
  CGBlobEffect effect;
  effect.m_fTempo = 120.0f;
  // Speed 0 keeps the clock at 0, while the beat timer still advances on wall time.
  effect.m_fPair[0][0] = 0.0f;  // the shapes stand still; the beats go on
  std::vector<int> beats;
  for (int frame = 0; frame < 25; ++frame) {
    effect.FrameMove(0, nullptr, 0.0f, 0.1f);
    if (effect.TakeBeat(0)) beats.push_back(frame);
  }
  // 0.6 s is the first timer past 0.5 s; the timer restarts at 0
  EXPECT_EQ(beats, (std::vector<int>{5, 11, 17, 23}));
  EXPECT_EQ(effect.m_fTime[0], 0.0f);

  // a tempo the engine never gives still keeps a beat
  for (float tempo : {0.0f, -30.0f}) {
    CGBlobEffect other;
    other.m_fTempo = tempo;
    other.m_fBeatTimer[0] = 0.4f;
    EXPECT_FALSE(other.TakeBeat(0));
    other.m_fBeatTimer[0] = 0.6f;
    EXPECT_TRUE(other.TakeBeat(0));
  }
}

TEST(GBlobEffect, OnABeatTheLookAtPointJumpsWithTheSound) {
  const struct {
    BYTE mode;
    int randsBefore;  // the blob draws its three new phases first
    float scale;
  } modes[] = {{0, 0, 4.0f}, {1, 0, 20.0f}, {2, 3, 120.0f}};
  for (const auto& m : modes) {
    for (float level : {0.0f, 0.6f}) {
      CGBlobEffect effect;
      effect.m_fTempo = 120.0f;
      effect.m_byMode[0] = m.mode;
      effect.m_fPair[0][1] = 0.5f;
      effect.m_fLevel[0] = level;
      effect.m_fBeatTimer[0] = 0.3f;
      // Reseeding the shared CRT generator with 11 lets the test predict the value that the jump
      // will draw.
      win::srand(11);
      effect.Render(0, nullptr, 0.0f, 0.1f);
      EXPECT_EQ(effect.m_vLookAt[0].x, 0.0f) << "no beat yet";
      // The first Render took the timer from 0.3 to 0.4, short of the 0.5 s beat. At 0.51 the beat
      // fires and resets the timer.
      effect.m_fBeatTimer[0] = 0.51f;
      win::srand(11);
      for (int i = 0; i < m.randsBefore; ++i) win::rand();
      const int r = win::rand();
      win::srand(11);
      effect.Render(0, nullptr, 0.0f, 0.1f);
      EXPECT_EQ(effect.m_fBeatTimer[0], 0.0f);
      // The jump is (r / 32767 - 0.5) x level x jump x scale. At level 0 it is 0. At level 0.6
      // with figure 1 the bound is 0.6 x 0.5 x 20 / 2 = 3.
      const float expected = (static_cast<float>(r) / 32767.0f - 0.5f) * level * 0.5f * m.scale;
      EXPECT_NEAR(effect.m_vLookAt[0].x, expected, 1e-5f) << int(m.mode) << " at " << level;
      EXPECT_LE(std::fabs(effect.m_vLookAt[0].x), level * 0.5f * m.scale / 2.0f + 1e-5f);
    }
  }
}

TEST(GBlobEffect, EachFigureHasItsCamera) {
  CGBlobEffect effect;
  effect.m_fTime[0] = 0.5f;
  effect.Render(0, nullptr, 2.0f, 0.0f);
  // Figure 0 keeps x at 4.2 and moves y with the clock, 5.2 sin(0.5).
  EXPECT_NEAR(effect.m_vEye[0].y, 5.2f * std::sin(0.5f), 1e-5f);
  EXPECT_EQ(effect.m_vEye[0].x, 4.2f);
  effect.m_byMode[0] = 2;
  effect.Render(0, nullptr, 2.0f, 0.0f);
  // Figure 2 follows the time argument: x is 20 sin(2) and z is 30 sin(1.8) - 100.
  EXPECT_NEAR(effect.m_vEye[0].x, 20.0f * std::sin(2.0f), 1e-5f);
  EXPECT_NEAR(effect.m_vEye[0].z, 30.0f * std::sin(1.8f) - 100.0f, 1e-4f);
  // another index draws nothing and moves no camera
  effect.m_byMode[0] = 3;
  const D3DXVECTOR3 eye = effect.m_vEye[0];
  // The timer is set well past a beat. It remaining at 5.0 shows that index 3 skips beat handling
  // as well as the camera.
  effect.m_fBeatTimer[0] = 5.0f;
  effect.Render(0, nullptr, 7.0f, 0.0f);
  EXPECT_EQ(effect.m_vEye[0].x, eye.x);
  EXPECT_EQ(effect.m_fBeatTimer[0], 5.0f);
}

TEST(GBlobEffect, SpectrumColourAndExponents) {
  CGBlobEffect effect;
  // With no spectrum attached, each channel sits at 0.1.
  EXPECT_EQ(effect.SpectrumColor(), D3DXVECTOR3(0.1f, 0.1f, 0.1f));  // silence
  std::vector<float> spectrum(512, 0.0f);
  spectrum[96] = 1.0f;
  spectrum[224] = 2.0f;
  spectrum[384] = 0.5f;
  effect.m_pSpectrum = spectrum.data();
  const D3DXVECTOR3 s = effect.SpectrumColor();
  EXPECT_NEAR(s.x, 0.5f, 1e-6f);
  EXPECT_NEAR(s.y, 0.7f, 1e-6f);
  EXPECT_NEAR(s.z, 0.3f, 1e-6f);
  // At clock 1, both exponent pairs are sine curves with fixed offsets and amplitudes.
  const D3DXVECTOR2 solid = CGBlobEffect::SolidExponents(1.0f), shell = CGBlobEffect::ShellExponents(1.0f);
  EXPECT_NEAR(solid.x, 1.8f * std::sin(1.9f) + 1.9f, 1e-6f);
  EXPECT_NEAR(solid.y, 1.4f * std::sin(1.3f) + 1.6f, 1e-6f);
  EXPECT_NEAR(shell.x, 1.4f * std::sin(1.1f) + 1.5f, 1e-6f);
  EXPECT_NEAR(shell.y, 1.4f * std::sin(0.6f) + 1.6f, 1e-6f);
}

TEST(BlobShape, PhasesAndWobble) {
  CBlobShape blob(nullptr, nullptr);
  // The sphere has 32 x 33 + 2 vertices and 3 x 32 x 66 indices.
  ASSERT_EQ(blob.GetVertexCount(), 32 * 33 + 2);
  ASSERT_EQ(blob.GetIndexCount(), 3 * 32 * 66);
  const D3DXVECTOR3* base = blob.GetSphere()->m_pPos.get();
  const int probes[] = {0, 1, 40, 500, 1057};
  for (int i : probes) {
    const D3DXVECTOR3& p = base[i];
    EXPECT_NEAR(blob.GetPhases()[i].x, 5.0f * std::atan2(p.x, p.y), 1e-5f) << i;
    EXPECT_NEAR(blob.GetPhases()[i].y, 6.0f * std::atan2(p.x, p.z), 1e-5f) << i;
    EXPECT_NEAR(blob.GetPhases()[i].z, 8.0f * std::atan2(p.y, p.z), 1e-5f) << i;
    EXPECT_EQ(blob.GetPositions()[i], p) << "at rest";
  }

  // SetPhases replaces the atan2 multipliers 5, 6 and 8 with 1, 2 and 3.
  blob.SetPhases(1.0f, 2.0f, 3.0f);
  const float t = 0.7f;
  blob.Displace(t, 0.3f);
  for (int i : probes) {
    const D3DXVECTOR3& p = base[i];
    const D3DXVECTOR3 phase(std::atan2(p.x, p.y), 2.0f * std::atan2(p.x, p.z), 3.0f * std::atan2(p.y, p.z));
    // Each vertex is scaled by 1 + a x Σ(1 - cos(freq x t + phase)) with frequencies 5, 7 and 8.
    // Each term lies between 0 and 2.
    const float f = 1.0f + 0.3f * ((1.0f - std::cos(5.0f * t + phase.x)) + (1.0f - std::cos(7.0f * t + phase.y)) +
                                   (1.0f - std::cos(8.0f * t + phase.z)));
    EXPECT_NEAR(blob.GetPositions()[i].x, p.x * f, 1e-4f) << i;
    EXPECT_NEAR(blob.GetPositions()[i].y, p.y * f, 1e-4f) << i;
    EXPECT_NEAR(blob.GetPositions()[i].z, p.z * f, 1e-4f) << i;
  }
  // every vertex stays between its rest place and 2.8 times it
  for (int i = 0; i < blob.GetVertexCount(); ++i) {
    const float rest = D3DXVec3Length(&base[i]), now = D3DXVec3Length(&blob.GetPositions()[i]);
    ASSERT_GE(now, rest - 1e-4f);
    ASSERT_LE(now, 2.8f * rest + 1e-3f);
  }
  // With a null device the shape is displaced but nothing is drawn, and the call must still
  // return.
  blob.Render(nullptr, 0.0f, 0.3f);  // no device: displaced, nothing drawn
}

// Records each segment the figure draws instead of drawing it.
class CountingTentacle : public CCubeTentacle {
 public:
  std::vector<D3DXMATRIX> tops;

 protected:
  HRESULT DrawPrimitive(IDirect3DDevice8*) override {
    tops.push_back(*m_pMatrixStack->GetTop());
    return 0;
  }
};

TEST(CubeTentacle, FigureIsABodyAndSixArmsOfNineteenCubes) {
  CountingTentacle figure;
  // Until RestoreDeviceObjects has run there is no matrix stack, and DrawFigure draws nothing.
  figure.DrawFigure(nullptr);  // no matrix stack before the restore: nothing
  EXPECT_TRUE(figure.tops.empty());
  ASSERT_EQ(figure.RestoreDeviceObjects(nullptr), S_OK);
  figure.m_fPhase = 1.3f;
  figure.DrawFigure(nullptr);
  // The figure draws the body once, then 6 arms of 19 cubes each.
  ASSERT_EQ(figure.tops.size(), 1u + 6u * 19u);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(figure.tops[0], identity) << "the body";
  // each arm starts on the scaled, turned base: no two arms alike
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b) EXPECT_FALSE(figure.tops[1 + 19 * a] == figure.tops[1 + 19 * b]) << a << b;
  // drawn twice, the figure is the same: the stack is back where it started
  const std::vector<D3DXMATRIX> first = figure.tops;
  figure.tops.clear();
  figure.DrawFigure(nullptr);
  EXPECT_EQ(figure.tops.size(), first.size());
  // The second drawing must match matrix for matrix. This shows that every push is matched by a
  // pop.
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_TRUE(figure.tops[i] == first[i]) << i;
}

}  // namespace
}  // namespace plugintest
