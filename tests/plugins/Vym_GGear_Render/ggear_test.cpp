// The GGear layer: its values as the operator sees them, the beat pulse of its gears, its camera
// and gear placement, and its pictures through the engine.
#include <cmath>
#include <cstring>

#include "DX8w52PrimObj_Gear.h"
#include "GGearEffect.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_VectorValue.h"
#include "Vym_GGear_Render.h"
#include "layer_program.h"
#include "library_layer.h"

namespace {

// A GGear layer made by its library.
class GGearLayer : public layertest::LibraryLayer<CVym_GGear_Render> {
 protected:
  GGearLayer() : LibraryLayer("Vym_GGear_Render") {}
  void SetUp() override {
    LibraryLayer::SetUp();
    // The effect is cached only when the library produced a layer. Tests that read `effect` depend
    // on that.
    if (layer) effect = layer->m_pEffect;
  }
  CGGearEffect* effect = nullptr;
};

TEST_F(GGearLayer, ValuesOfTheActionGroup) {
  // strncmp over 15 characters checks the prefix including its trailing space, and the full
  // comment is printed on failure.
  EXPECT_EQ(std::strncmp(lib.autherComment(), "Gear Render By ", 15), 0) << lib.autherComment();
  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 7);
  struct Row {
    const char* name;
    BYTE kind;
  };
  // Index i of the Action group must match rows[i] here and members[i] below, so the order of
  // registration is part of what is checked.
  const Row rows[] = {{"カメラ", 2}, {"色", 3},           {"回転速度", 1},  {"厚さ", 1},
                      {"歯の高さ", 1}, {"位置微調整", 1}, {"光源方向", 5}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(action->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(action->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  const CQelValueBase* members[] = {layer->m_pCamera,    layer->m_pColor,  layer->m_pSpeed, layer->m_pThickness,
                                    layer->m_pToothHeight, layer->m_pAdjust, layer->m_pLight};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(action->GetVariable(i), members[i]) << rows[i].name;
  // The camera offers three candidates, is not a boolean choice, and starts at index 0 on both
  // positions.
  ASSERT_EQ(layer->m_pCamera->GetCandidacyCount(), 3);
  EXPECT_STREQ(layer->m_pCamera->GetCandidacy(0), "位置1");
  EXPECT_STREQ(layer->m_pCamera->GetCandidacy(1), "位置2");
  EXPECT_STREQ(layer->m_pCamera->GetCandidacy(2), "位置3");
  EXPECT_FALSE(layer->m_pCamera->m_bBooleanType);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pCamera->GetSelectedIndex(pos), 0);
    EXPECT_TRUE(layer->m_pColor->GetColor(pos) == D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(layer->m_pSpeed->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pThickness->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pToothHeight->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pAdjust->GetValue(pos), 0.0f);
    EXPECT_TRUE(layer->m_pLight->GetValue(pos) == D3DXVECTOR3(0.7f, -0.5f, 0.8f));
  }
  EXPECT_NE(layer->QueryParameter("PLUGINCOMMON"), nullptr);
  // Action status is 0 here, where the GCube layer reports 2.
  EXPECT_EQ(layer->GetActionStatus(), 0);
}

// The pos-1 values land in m_fParam[1] in the order speed, thickness, tooth height and adjustment,
// and the camera index lands in m_byMode[1].
TEST_F(GGearLayer, FrameCopiesTheValuesOfItsPos) {
  layer->m_pSpeed->SetValue(1, 0.25f);
  layer->m_pThickness->SetValue(1, 0.75f);
  layer->m_pToothHeight->SetValue(1, 0.1f);
  layer->m_pAdjust->SetValue(1, 0.9f);
  layer->m_pLight->SetValue(1, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  layer->m_pCamera->SetValue(1, 2);
  Frames(1, 1, 0.1f);
  const float expected[4] = {0.25f, 0.75f, 0.1f, 0.9f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(effect->m_fParam[1][i], expected[i]) << i;
  EXPECT_TRUE(effect->m_vLight[1] == D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(effect->m_byMode[1], 2);
  EXPECT_NEAR(effect->m_fTime[1], 0.1f, 1e-6f);
  // pos 0 untouched
  EXPECT_EQ(effect->m_byMode[0], 0);
  EXPECT_EQ(effect->m_fParam[0][0], 0.0f);
  EXPECT_EQ(effect->m_fAngle[0], 0.0f);
  EXPECT_EQ(effect->m_fTime[0], 0.0f);
}

// A zero-elapsed frame after the camera switch updates the mode while angle and phase keep their
// values, so switching does not restart the pulse.
TEST_F(GGearLayer, CameraChangeResetsNothing) {
  Frames(0, 3, 0.05f);
  const float angle = effect->m_fAngle[0], phase = effect->m_fPhase[0];
  EXPECT_GT(angle, 0.0f);
  layer->m_pCamera->SetValue(0, 1);
  Frames(0, 1, 0.0f);
  EXPECT_EQ(effect->m_byMode[0], 1);
  EXPECT_EQ(effect->m_fAngle[0], angle);
  EXPECT_EQ(effect->m_fPhase[0], phase);
}

TEST(GGearEffect, GearsTurnInBurstsOnTheBeat) {
  // speed 0: 0.1 x the pulse; at 120 the beat is 0.5 s and the last 0.1 s of it is still
  CGGearEffect effect;
  programtest::ExpectBurstsOnTheBeat(effect, 0.1f);
}

TEST(GGearEffect, TurnGrowsWithTheSpeedValue) {
  // one frame at the start of a beat: (speed + 0.1) x sqrt(0.8 - f) x elapsed x 3 pi / 2
  for (float speed : {0.0f, 0.5f, 1.0f}) {
    CGGearEffect effect;
    // At tempo 60 the beat is 1 s, so after one 0.1 s frame f = 0.1. At speed 0.5 that gives 0.6 x
    // sqrt(0.7) x 0.1 x 4.712389 ≈ 0.2366.
    effect.m_fTempo = 60.0f;
    effect.m_fParam[0][0] = speed;
    effect.FrameMove(0, nullptr, 0.0f, 0.1f);
    EXPECT_NEAR(effect.m_fAngle[0], (speed + 0.1f) * std::sqrt(0.8f - 0.1f) * 0.1f * 4.712389f, 1e-6f) << speed;
  }
}

TEST(GGearEffect, TempoThatIsNotPositiveKeepsTheShowRunning) {
  programtest::ExpectAnyTempoKeepsTheShowRunning<CGGearEffect>();
}

// The shift along the (1, 1, 1) diagonal is (adjust - 0.5) x 10. So 0.5 leaves the table point, 0
// moves it by -5, 1 by +5 and 0.7 by +2. Time 0 keeps the sway at rest.
TEST(GGearEffect, FineAdjustmentMovesTheCameraAlongTheDiagonal) {
  const D3DXVECTOR3 table[3] = {{-2.0f, -1.0f, 1.0f}, {3.0f, 3.0f, -2.0f}, {5.0f, -2.0f, 3.0f}};
  struct Case {
    float adjust, shift;
  };
  const Case cases[] = {{0.5f, 0.0f}, {0.0f, -5.0f}, {1.0f, 5.0f}, {0.7f, 2.0f}};
  for (int camera = 0; camera < 3; ++camera)
    for (const Case& c : cases) {
      D3DXVECTOR3 eye;
      ASSERT_TRUE(CGGearEffect::CameraEye(camera, c.adjust, 0.0f, eye));
      EXPECT_NEAR(eye.x, table[camera].x + c.shift, 1e-5f) << camera << " " << c.adjust;
      EXPECT_NEAR(eye.y, table[camera].y + c.shift, 1e-5f) << camera << " " << c.adjust;
      EXPECT_NEAR(eye.z, table[camera].z + c.shift, 1e-5f) << camera << " " << c.adjust;
    }
  // the camera sways on x with the time
  D3DXVECTOR3 eye;
  ASSERT_TRUE(CGGearEffect::CameraEye(1, 0.5f, 1.0f, eye));
  // At time 1 the sway adds 0.1 x sin(1) ≈ 0.084 to x only.
  EXPECT_NEAR(eye.x, 3.0f + 0.1f * std::sin(1.0f), 1e-6f);
  EXPECT_EQ(eye.y, 3.0f);
  // an index no camera stands for gives none
  EXPECT_FALSE(CGGearEffect::CameraEye(3, 0.5f, 0.0f, eye));
  EXPECT_FALSE(CGGearEffect::CameraEye(255, 0.5f, 0.0f, eye));
}

// Each train has three gears. The middle one turns by the angle, and its neighbours turn the other
// way with a 0.08 offset.
TEST(GGearEffect, GearsOfATrainMeshAndTrainsRecede) {
  const float angle = 0.3f;
  const D3DXVECTOR3 centres[3] = {{-2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.4f, 1.4f, 0.0f}};
  for (int g = 0; g < CGGearEffect::kTrains; ++g)
    for (int i = 0; i < 3; ++i) {
      D3DXMATRIXA16 world;
      CGGearEffect::GearWorld(world, g, i, angle);
      const float turn = i == 1 ? angle : -angle - 0.08f;
      // _11 = cos and _12 = sin is the form of a turn about z.
      EXPECT_NEAR(world._11, std::cos(turn), 1e-6f);
      EXPECT_NEAR(world._12, std::sin(turn), 1e-6f);
      // Train g shifts by (0.1g, -0.3g) and sits at z = 2g - 6, so train 0 is at -6 and train 1 at
      // -4.
      EXPECT_NEAR(world._41, centres[i].x + 0.1f * g, 1e-6f);
      EXPECT_NEAR(world._42, centres[i].y - 0.3f * g, 1e-6f);
      EXPECT_NEAR(world._43, 2.0f * g - 6.0f, 1e-6f);
      EXPECT_EQ(world._44, 1.0f);
    }
}

TEST(GGearEffect, GearShapeFitsItsLocks) {
  CDX8w52PrimObj_Gear gear;
  for (float thickness : {0.0f, 1.0f})
    for (float tooth : {0.0f, 1.0f}) {
      // Thickness runs from 0.1 to 1.1 and tooth height from 0 to 0.3. At every extreme the counts
      // stay at the fixed sizes kGearVertices and kGearIndices.
      gear.SetGear(0.1f, 1.0f, thickness + 0.1f, CGGearEffect::kTeeth, tooth * 0.3f);
      EXPECT_EQ(gear.GetNumVertices(), CGGearEffect::kGearVertices);
      EXPECT_EQ(gear.GetNumIndices(), CGGearEffect::kGearIndices);
    }
}

// After one 0.1 s frame on both positions, Reset(0) zeroes angle, phase and clock on pos 0 and
// puts its eye back at z = -10. Pos 1 keeps its phase of 0.1 and its altered eye.
TEST(GGearEffect, ResetOfOnePosLeavesTheOther) {
  CGGearEffect effect;
  effect.m_fTempo = 120.0f;
  for (int pos = 0; pos < 2; ++pos) effect.FrameMove(pos, nullptr, 0.0f, 0.1f);
  effect.m_vEye[1] = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
  effect.Reset(0);
  EXPECT_EQ(effect.m_fAngle[0], 0.0f);
  EXPECT_EQ(effect.m_fPhase[0], 0.0f);
  EXPECT_EQ(effect.m_fTime[0], 0.0f);
  EXPECT_TRUE(effect.m_vEye[0] == D3DXVECTOR3(0.0f, 0.0f, -10.0f));
  EXPECT_GT(effect.m_fAngle[1], 0.0f);
  EXPECT_NEAR(effect.m_fPhase[1], 0.1f, 1e-6f);
  EXPECT_TRUE(effect.m_vEye[1] == D3DXVECTOR3(1.0f, 2.0f, 3.0f));
}

// ---- through the engine

constexpr float kShowTime = 0.0f;  // the camera's sway is at rest: every frame is drawn at this time

class GGearProgram : public programtest::LayerProgram {
 protected:
  GGearProgram() : LayerProgram(GGEAR_TEST_FLOW, "GGear") {}
  void SetUp() override {
    LayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    gear = static_cast<CVym_GGear_Render*>(layer);
    effect = gear->m_pEffect;
  }
  // Time is pinned at kShowTime and only elapsed varies, so the clock advances through elapsed
  // alone.
  std::vector<DWORD> Picture(float elapsed = kElapsed) { return LayerProgram::Picture(kShowTime, elapsed); }

  CVym_GGear_Render* gear = nullptr;
  CGGearEffect* effect = nullptr;
};

TEST_F(GGearProgram, GearsAppearOnlyWhileShown) {
  layer->Show(0, false);
  // A hidden layer leaves no pixel brighter than the glow threshold. Once shown, more than a
  // twentieth of the picture is lit.
  EXPECT_EQ(programtest::LitPixels(Picture()), 0);
  layer->Show(0, true);
  // the default white has alpha 0 and is still seen: the gears are drawn without blending
  EXPECT_GT(programtest::LitPixels(Picture()), static_cast<int>(programtest::kSize * programtest::kSize / 20));
}

TEST_F(GGearProgram, GearsTurnOnTheBeatAndRestAtItsEnd) {
  ExpectTurnsOnTheBeat(effect->m_fAngle[0], kShowTime);
}

TEST_F(GGearProgram, CameraAndColourShowAtTheNextFrame) {
  // two short frames in the rest at the end of a beat: only the values differ between them
  const float step = 0.02f;
  while (effect->m_fPhase[0] <= 0.4f || effect->m_fPhase[0] > 0.42f) Picture(step);
  const std::vector<DWORD> resting = Picture(step);

  gear->m_pCamera->SetValue(0, 2);
  const float angle = effect->m_fAngle[0];
  const std::vector<DWORD> moved = Picture(step);
  // The unchanged angle proves the differing pixels come from the camera alone.
  ASSERT_EQ(effect->m_fAngle[0], angle);
  EXPECT_GT(programtest::ChangedPixels(resting, moved), static_cast<int>(programtest::kSize * programtest::kSize / 20));

  // a pure red colour leaves no green or blue in the picture
  gear->m_pColor->SetColor(0, D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  const std::vector<DWORD> red = Picture();
  int reds = 0;
  for (DWORD p : red) {
    // In the XRGB pixel the low 16 bits hold green and blue, and red sits in bits 16 to 23.
    EXPECT_EQ(p & 0x00FFFF, 0u);
    reds += ((p >> 16) & 0xFF) > 60;
  }
  EXPECT_GT(reds, static_cast<int>(programtest::kSize * programtest::kSize / 20));
}

TEST_F(GGearProgram, BuffersTooSmallLeaveTheGearsOutWithoutHarm) {
  ExpectTinyBufferDrawsNothing(effect->m_pDynamicVB, kShowTime);
}

}  // namespace
