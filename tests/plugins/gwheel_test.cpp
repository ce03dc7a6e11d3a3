// The GWheel layer: its values as the operator sees them, the rules of its two figures, and its
// clocks driven through the library's own instance.
#include <cmath>

#include "GWheelEffect.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Vym_GWheel_Render.h"
#include "plugin_library.h"

namespace plugintest {
namespace {

// A GWheel layer made by its library, with its values registered.
class GWheelLayer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.module) << win::LastModuleError();
    ASSERT_TRUE(lib.newRender && lib.freeRender);
    layer = static_cast<CVym_GWheel_Render*>(lib.newRender());
    ASSERT_NE(layer, nullptr);
    layer->SetProperty(nullptr);
    effect = layer->m_pEffect;
  }
  void TearDown() override {
    if (layer) lib.freeRender(layer);
  }
  // Frames of pos without a device: values copied, clocks stepped.
  void Frames(int pos, int count, float elapsed) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(layer->Render(pos, nullptr, nullptr, 0.0f, elapsed), 0);
  }

  PlugInLibrary lib{"Vym_GWheel_Render"};
  CVym_GWheel_Render* layer = nullptr;
  CGWheelEffect* effect = nullptr;
};

TEST_F(GWheelLayer, ValuesOfTheActionGroup) {
  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 4);
  struct Row {
    const char* name;
    BYTE kind;
  };
  const Row rows[] = {{"形状", 2}, {"回転速度", 1}, {"明るさ", 1}, {"色", 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(action->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(action->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  EXPECT_EQ(action->GetVariable(0), layer->m_pShape);
  ASSERT_EQ(layer->m_pShape->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer->m_pShape->GetCandidacy(0), "ﾎｲｰﾙ");
  EXPECT_STREQ(layer->m_pShape->GetCandidacy(1), "六角形");
  EXPECT_FALSE(layer->m_pShape->m_bBooleanType);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pShape->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer->m_pSpeed->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 0.5f);
    EXPECT_TRUE(layer->m_pColor->GetColor(pos) == D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
  }
  // after the base's groups; the layer reacts to sound but reports no action bits
  EXPECT_NE(layer->QueryParameter("PLUGINCOMMON"), nullptr);
  EXPECT_NE(layer->QueryParameter("Common"), nullptr);
  EXPECT_EQ(layer->GetActionStatus(), 0);
}

TEST_F(GWheelLayer, FrameCopiesTheValuesOfItsPos) {
  layer->m_pSpeed->SetValue(1, 0.25f);
  layer->m_pBrightness->SetValue(1, 0.75f);
  layer->m_pColor->SetColor(1, D3DXCOLOR(0.2f, 0.4f, 0.6f, 0.8f));
  layer->m_pShape->SetValue(1, 1);
  Frames(1, 1, 0.1f);
  EXPECT_EQ(effect->m_fParam[1][0], 0.25f);
  EXPECT_EQ(effect->m_fParam[1][1], 0.75f);
  EXPECT_TRUE(effect->m_WheelColor[1] == D3DXCOLOR(0.2f, 0.4f, 0.6f, 0.8f));
  EXPECT_EQ(effect->m_byMode[1], 1);
  EXPECT_EQ(effect->m_byMode[0], 0);  // pos 0 untouched
  EXPECT_EQ(effect->m_fParam[0][0], 0.0f);
  // no engine: the tempo reads 0 and the beat falls back to 120's
  EXPECT_EQ(effect->m_fTempo, 0.0f);
  EXPECT_FLOAT_EQ(CGWheelEffect::BeatLength(effect->m_fTempo), 0.5f);
}

TEST_F(GWheelLayer, SpeedZeroFreezesTheHexagonsButNotTheWheel) {
  layer->m_pSpeed->SetValue(0, 0.0f);
  layer->m_pShape->SetValue(0, 1);
  Frames(0, 10, 0.05f);
  EXPECT_EQ(effect->m_fPhase[0], 0.0f);
  EXPECT_EQ(effect->m_fTime[0], 0.0f);

  // the wheel still steps at 0.5 x real time
  layer->m_pShape->SetValue(0, 0);
  Frames(0, 1, 0.1f);
  EXPECT_FLOAT_EQ(effect->m_fPhase[0], 0.05f);
  EXPECT_GT(effect->m_fAngle[0], 0.0f);
}

TEST_F(GWheelLayer, ShapeChangeResetsNothing) {
  Frames(0, 3, 0.05f);
  const float angle = effect->m_fAngle[0];
  const D3DXVECTOR3 first = effect->m_vPoints[0];
  layer->m_pShape->SetValue(0, 1);
  Frames(0, 1, 0.05f);
  EXPECT_EQ(effect->m_fAngle[0], angle);
  EXPECT_EQ(effect->m_vPoints[0].x, first.x);
  EXPECT_EQ(effect->m_vPoints[0].z, first.z);
  // an index beyond the figures draws nothing and moves no clock
  layer->m_pShape->m_bySelected[0] = 255;
  const float phase = effect->m_fPhase[0];
  Frames(0, 1, 0.05f);
  EXPECT_EQ(effect->m_fPhase[0], phase);
}

TEST(GWheelEffect, WheelTurnsInPulsesOnTheBeat) {
  CGWheelEffect effect;
  effect.m_fTempo = 120.0f;      // beat 0.5 s
  effect.m_fParam[0][0] = 0.25f; // step = elapsed
  const float elapsed = 0.025f;
  int turning = 0, still = 0;
  for (int frame = 0; frame < 40; ++frame) {  // two beats
    const float before = effect.m_fAngle[0];
    ASSERT_EQ(effect.Render(0, nullptr, 0.0f, elapsed), 0);
    const float f = effect.m_fPhase[0] / 0.5f;
    const float turn = effect.m_fAngle[0] - before;
    if (f > 0.8f) {
      EXPECT_EQ(turn, 0.0f) << "frame " << frame << ": the last fifth of the beat is still";
      ++still;
    } else {
      EXPECT_NEAR(turn, std::sqrt(0.8f - f) * elapsed * 4.712389f, 1e-5f) << "frame " << frame;
      ++turning;
    }
  }
  EXPECT_GT(still, 4);
  EXPECT_GT(turning, 25);
  EXPECT_NEAR(effect.m_fTime[0], 1.0f, 1e-4f);  // the base clock ran on the same steps
}

TEST(GWheelEffect, WheelSpeedFollowsTheSpeedValue) {
  struct Case {
    float speed, phaseAfterOneSecond;
  };
  const Case cases[] = {{0.0f, 0.5f}, {0.5f, 1.5f}, {1.0f, 2.5f}};
  for (const Case& c : cases) {
    CGWheelEffect effect;
    effect.m_fTempo = 20.0f;  // a beat of 3 s: the phase does not wrap within the second
    effect.m_fParam[0][0] = c.speed;
    for (int i = 0; i < 10; ++i) effect.Render(0, nullptr, 0.0f, 0.1f);
    EXPECT_NEAR(effect.m_fPhase[0], c.phaseAfterOneSecond, 1e-5f) << c.speed;
    EXPECT_NEAR(effect.m_fTime[0], c.phaseAfterOneSecond, 1e-5f) << c.speed;
  }
}

TEST(GWheelEffect, TempoThatIsNotPositiveKeepsTheShowRunning) {
  for (float tempo : {0.0f, -60.0f}) {
    CGWheelEffect effect;
    effect.m_fTempo = tempo;
    effect.m_fParam[0][0] = 0.5f;
    for (int i = 0; i < 100; ++i) effect.Render(0, nullptr, 0.0f, 0.05f);
    EXPECT_GE(effect.m_fPhase[0], 0.0f);
    EXPECT_LE(effect.m_fPhase[0], 0.5f);  // wrapped on 120's beat
  }
}

TEST(GWheelEffect, OuterRingWidensWithTheSound) {
  EXPECT_NEAR(1.6f - CGWheelEffect::OuterRingInnerRadius(0.0f), 0.16f, 1e-6f);
  EXPECT_NEAR(1.6f - CGWheelEffect::OuterRingInnerRadius(1.0f), 0.48f, 1e-6f);
  EXPECT_NEAR(1.6f - CGWheelEffect::OuterRingInnerRadius(0.5f), 0.32f, 1e-6f);
}

TEST(GWheelEffect, PulseIsStrongestOnTheBeat) {
  const struct {
    float f, k;
  } rows[] = {{0.0f, std::sqrt(0.8f)}, {0.4f, std::sqrt(0.4f)}, {0.8f, 0.0f}, {0.81f, 0.0f}, {1.0f, 0.0f}};
  for (const auto& r : rows) EXPECT_NEAR(CGWheelEffect::PulseFactor(r.f), r.k, 1e-6f) << r.f;
}

TEST(GWheelEffect, ArcStripsStayWithinTheirLock) {
  EXPECT_EQ(CGWheelEffect::ArcAngleCount(-0.1f, 0.08726647f), 0);  // a negative span writes nothing
  EXPECT_EQ(CGWheelEffect::ArcAngleCount(0.0f, 0.08726647f), 1);
  const int outer = CGWheelEffect::ArcAngleCount(1.745329f, 0.08726647f);
  EXPECT_GE(outer, 20);
  EXPECT_LE(outer, 21);
  // a step that never reaches the span stops at the 360 vertices locked
  EXPECT_EQ(CGWheelEffect::ArcAngleCount(1.0f, 0.0f), CGWheelEffect::kStripVertices / 2);
}

TEST(GWheelEffect, HexagonsSettleInFourRows) {
  const D3DXVECTOR3 q(30.0f, 0.0f, -20.0f);
  const struct {
    int a, b;
    float x, z;
  } settled[] = {{0, 0, -12.3f, -14.202809f}, {0, 3, 12.3f, -14.202809f}, {1, 1, -8.2f, -7.1014043f},
                 {1, 3, 8.2f, -7.1014043f},   {2, 2, 4.1f, 0.0f},           {3, 3, 8.2f, 7.1014047f}};
  for (const auto& s : settled) {
    const D3DXVECTOR3 at = CGWheelEffect::HexagonPosition(s.a, s.b, 1.0f, q);
    EXPECT_NEAR(at.x, s.x, 1e-4f) << s.a << "," << s.b;
    EXPECT_NEAR(at.z, s.z, 1e-4f) << s.a << "," << s.b;
    const D3DXVECTOR3 start = CGWheelEffect::HexagonPosition(s.a, s.b, 0.0f, q);
    EXPECT_EQ(start.x, q.x);
    EXPECT_EQ(start.z, q.z);
    const D3DXVECTOR3 half = CGWheelEffect::HexagonPosition(s.a, s.b, 0.5f, q);
    EXPECT_NEAR(half.x, (s.x + q.x) / 2, 1e-4f);
  }
}

TEST(GWheelEffect, ScatteredPointsComeFromTheProcessGenerator) {
  CGWheelEffect effect;
  for (const D3DXVECTOR3& p : effect.m_vPoints) {
    EXPECT_GE(p.x, -50.0f);
    EXPECT_LE(p.x, 50.0f);
    EXPECT_GE(p.z, -50.0f);
    EXPECT_LE(p.z, 50.0f);
    EXPECT_EQ(p.y, 0.0f);
  }
  // the two pos share them; each eye starts behind the figure
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(effect.m_vEye[pos].z, -10.0f);
    EXPECT_EQ(effect.m_fAngle[pos], 0.0f);
  }
  CGWheelEffect other;
  EXPECT_NE(other.m_vPoints[0].x, effect.m_vPoints[0].x);  // the sequence runs on
}

}  // namespace
}  // namespace plugintest
