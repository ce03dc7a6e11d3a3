// The background layer made by its library: its values, how a frame takes them in, and its
// three backgrounds drawn through the engine under the blur mixer.
#include <cmath>

#include "BackgroundEffect.h"
#include "NoiseTexture.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "SkyDome.h"
#include "SkyEffect.h"
#include "SmokeEffect.h"
#include "SunSky.h"
#include "Vym_Background_Render.h"
#include "layer_engine.h"
#include "library_layer.h"
#include "plugin_library.h"

namespace plugintest {
namespace {

constexpr float kPi = 3.14159265358979f;
enum { kPlasma = 0, kSmoke = 1, kSky = 2 };

// A background layer made by its library, with its values registered and no device.
class BackgroundLayer : public layertest::LibraryLayer<CVym_Background_Render> {
 protected:
  BackgroundLayer() : LibraryLayer("Vym_Background_Render") {}
  CSkyDome* Dome(int pos) const { return static_cast<CSkyEffect*>(layer->m_pEffect[kSky])->m_pDome[pos]; }
};

// Checks the "Render" group's registration: five variables in a fixed order with their type codes,
// the three choices of the type value, and the same defaults at both positions.
TEST_F(BackgroundLayer, ValuesOfTheRenderGroup) {
  CQelParameter* render = layer->QueryParameter("Render");
  ASSERT_NE(render, nullptr);
  ASSERT_EQ(render->GetValueNum(), 5);
  // Each row pairs a property name with the code GetVariableType must return at that index, so the
  // order of the rows is the order of registration.
  const struct {
    const char* name;
    BYTE kind;
  } rows[] = {{"ﾀｲﾌﾟ", 2}, {"効果量", 1}, {"明るさ", 1}, {"ｽｶｲﾊﾟﾗﾒｰﾀ", 1}, {"カラー", 3}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(render->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(render->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  // The candidate order must match kPlasma, kSmoke and kSky, because the tests index m_pEffect and
  // set the type by those numbers.
  ASSERT_EQ(layer->m_pType->GetCandidacyCount(), 3);
  EXPECT_STREQ(layer->m_pType->GetCandidacy(0), "ﾌﾟﾗｽﾞﾏ");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(1), "ｽﾓｰｸ");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(2), "ｽｶｲｸﾞﾗﾃﾞｰｼｮﾝ");
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pType->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer->m_pAmount->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pSkyParam->GetValue(pos), 0.8f);
    EXPECT_TRUE(layer->m_pColor->GetColor(pos) == D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
  }
  EXPECT_NE(layer->QueryParameter("PLUGINCOMMON"), nullptr);
  EXPECT_EQ(layer->GetActionStatus(), 0);
  // Each position has its own generator and dome, sized differently: 64 and 24 slices for position
  // 0, 16 and 12 for position 1.
  EXPECT_EQ(layer->m_pNoise[0]->m_iSize, 64);
  EXPECT_EQ(layer->m_pNoise[1]->m_iSize, 16);
  EXPECT_EQ(Dome(0)->m_iSlices, 24);
  EXPECT_EQ(Dome(1)->m_iSlices, 12);
  EXPECT_EQ(Dome(0)->m_fHeightScale, 0.3f);
  EXPECT_EQ(Dome(1)->m_fHorizonOffset, 0.01f);
}

TEST_F(BackgroundLayer, WithoutTheEnginesWorkTextureTheDeviceStepFails) {
  // With no engine there is no work texture to bind, so the device step returns E_FAIL, while
  // DeleteDeviceObjects still returns 0.
  EXPECT_EQ(layer->InitDeviceObjects(nullptr), E_FAIL);
  EXPECT_EQ(layer->DeleteDeviceObjects(nullptr), 0);
}

TEST_F(BackgroundLayer, PlasmaOfAmountZeroIsTheBrightnessOffsetAlone) {
  layer->m_pAmount->SetValue(0, 0.0f);
  layer->m_pBrightness->SetValue(0, 0.25f);
  // Three frames of 0.1 add up to the m_fTime of 0.3 checked below.
  Frames(0, 3, 0.1f);
  const CNoiseTexture& noise = *layer->m_pNoise[0];
  EXPECT_EQ(noise.m_iMode, 0);
  EXPECT_EQ(noise.m_iOctaves, 4);
  EXPECT_NEAR(noise.m_fTime, 0.3f, 1e-6f);
  // The offset is brightness × 0.8: 0.25 × 0.8 × 255 = 51 per channel, so every sampled pixel must
  // be 0xFF333333.
  const DWORD grey = static_cast<DWORD>(0.25f * 0.8f * 255.0f);
  for (int i = 0; i < 64; i += 9)
    for (int j = 0; j < 64; j += 7) ASSERT_EQ(noise.PixelAt(i, j), 0xFF000000u | grey << 16 | grey << 8 | grey);

  // the colour scales the relief per channel: amount x 10 x colour
  layer->m_pAmount->SetValue(0, 0.5f);
  layer->m_pColor->SetColor(0, D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f));
  Frames(0, 1, 0.1f);
  // Scale is amount × 10 × colour channel: 0.5 × 10 × 1 = 5 for red, 0.5 × 10 × 0.5 = 2.5 for
  // green and 0 for blue.
  EXPECT_FLOAT_EQ(noise.m_fColorScale[0], 5.0f);
  EXPECT_FLOAT_EQ(noise.m_fColorScale[1], 2.5f);
  EXPECT_FLOAT_EQ(noise.m_fColorScale[2], 0.0f);
  // The offset does not depend on colour and stays at 0.25 × 0.8 = 0.2.
  EXPECT_FLOAT_EQ(noise.m_fColorOffset[2], 0.2f);
}

TEST_F(BackgroundLayer, SmokePhaseLoopsAndFreezesAtAmountZero) {
  layer->m_pType->SetValue(0, kSmoke);
  layer->m_pAmount->SetValue(0, 1.0f);
  const CNoiseTexture& noise = *layer->m_pNoise[0];
  Frames(0, 1, 0.5f);  // 0.5 x 1 x 0.5
  EXPECT_FLOAT_EQ(noise.m_fPhase, 0.25f);
  EXPECT_EQ(noise.m_iMode, 1);
  // In smoke mode the red scale reads 1 at amount 1, not the plasma rule's 10.
  EXPECT_EQ(noise.m_fColorScale[0], 1.0f);
  // 0.25 + 0.5 × 1 × 1.5 = 1.0, which stays at 1 rather than wrapping to 0; the next 0.25 step
  // then gives 1.25, which wraps to 0.25.
  Frames(0, 1, 1.5f);
  EXPECT_EQ(noise.m_fPhase, 1.0f) << "exactly 1 stays 1";
  Frames(0, 1, 0.5f);
  EXPECT_FLOAT_EQ(noise.m_fPhase, 0.25f);

  layer->m_pAmount->SetValue(0, 0.0f);
  // At amount 0 each step adds 0, so five frames leave the phase at 0.25.
  Frames(0, 5, 0.2f);
  EXPECT_FLOAT_EQ(noise.m_fPhase, 0.25f);

  // From these rows: whole numbers of 1 or more map to 1 and other values above 1 lose whole
  // units. Zero and negatives pass through unchanged, and infinity or NaN give 0.
  const struct {
    float in, out;
  } wraps[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {1.25f, 0.25f}, {2.0f, 1.0f}, {3.5f, 0.5f}, {-0.5f, -0.5f},
               {INFINITY, 0.0f}, {NAN, 0.0f}};
  for (const auto& w : wraps) EXPECT_FLOAT_EQ(CSmokeEffect::WrapPhase(w.in), w.out) << w.in;
  // a phase too large to step by single units still lands in the loop at once
  const float huge = CSmokeEffect::WrapPhase(1e9f);
  EXPECT_GE(huge, 0.0f);
  EXPECT_LE(huge, 1.0f);
}

TEST_F(BackgroundLayer, TypeChangesOfOnePosLeaveTheOtherAlone) {
  layer->m_pType->SetValue(0, kSmoke);
  layer->m_pType->SetValue(1, kSmoke);
  layer->m_pAmount->SetValue(0, 1.0f);
  layer->m_pAmount->SetValue(1, 1.0f);
  Frames(0, 1, 0.4f);
  Frames(1, 1, 0.6f);
  // Each position keeps its own phase: 0.5 × 1 × 0.4 = 0.2 for position 0 and 0.5 × 1 × 0.6 = 0.3
  // for position 1.
  EXPECT_FLOAT_EQ(layer->m_pNoise[0]->m_fPhase, 0.2f);
  EXPECT_FLOAT_EQ(layer->m_pNoise[1]->m_fPhase, 0.3f);

  // pos 1 leaves smoke and comes back: its phase restarts, pos 0's does not
  layer->m_pType->SetValue(1, kSky);
  Frames(1, 1, 0.1f);
  layer->m_pType->SetValue(1, kSmoke);
  Frames(1, 1, 0.2f);
  // After position 1 returns to smoke its phase starts again from 0 and reaches 0.5 × 1 × 0.2 =
  // 0.1. Position 0 simply continues from 0.2 to 0.3.
  EXPECT_FLOAT_EQ(layer->m_pNoise[1]->m_fPhase, 0.1f);
  Frames(0, 1, 0.2f);
  EXPECT_FLOAT_EQ(layer->m_pNoise[0]->m_fPhase, 0.3f);
  // Once the frames have run, the type's change flags are cleared at both positions.
  EXPECT_FALSE(layer->m_pType->IsChange(0));
  EXPECT_FALSE(layer->m_pType->IsChange(1));
}

TEST_F(BackgroundLayer, SkyTakesItsValuesOnlyWhenOneChanges) {
  layer->m_pType->SetValue(0, kSky);
  const struct {
    float amount, brightness, param;
  } rows[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.8f}};
  for (const auto& r : rows) {
    layer->m_pAmount->SetValue(0, r.amount);
    layer->m_pBrightness->SetValue(0, r.brightness);
    layer->m_pSkyParam->SetValue(0, r.param);
    Frames(0, 1, 0.1f);
    CSkyDome* dome = Dome(0);
    // Latitude is sin(amount × π/2) × 360: 0 for amount 0, 360 for 1 and about 254.56 for 0.5.
    // Longitude is always 20, turbidity is brightness × 6 + 2 (2, 8, 5), and the time of day is
    // param × 23.99 (0, 23.99, 19.192).
    EXPECT_NEAR(dome->m_fLatitude, std::sin(r.amount * kPi / 2.0f) * 360.0f, 1e-3f);
    EXPECT_EQ(dome->m_fLongitude, 20.0f);
    EXPECT_FLOAT_EQ(dome->m_fTurbidity, r.brightness * 6.0f + 2.0f);
    EXPECT_FLOAT_EQ(dome->m_fTimeOfDay, r.param * 23.99f);
    EXPECT_FLOAT_EQ(dome->m_pSunSky->m_fTimeOfDay, r.param * 23.99f);
  }
  // no value changed: the dome is left alone; the tint changes nothing in it
  Dome(0)->m_fLongitude = 99.0f;
  layer->m_pColor->SetColor(0, D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  Frames(0, 3, 0.1f);
  EXPECT_EQ(Dome(0)->m_fLongitude, 99.0f);
  EXPECT_TRUE(layer->m_pEffect[kSky]->m_Color[0] == D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  layer->m_pSkyParam->SetValue(0, 0.3f);
  Frames(0, 1, 0.1f);
  // Changing the sky value reapplies every value, so the longitude returns to 20.
  EXPECT_EQ(Dome(0)->m_fLongitude, 20.0f);
  EXPECT_EQ(Dome(1)->m_fTimeOfDay, 0.0f) << "pos 1's dome never ran";
}

// ---- drawn through the engine

using layertest::ChangedPixels;
using layertest::LitPixels;
using layertest::Mean;

// Loads the layer into a real engine under the blur mixer; the tests are skipped when no device is
// available.
class BackgroundInEngine : public layertest::LayerEngine {
 protected:
  void SetUp() override {
    LayerEngine::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    LoadLayerUnderBlur("Vym_Background_Render", "Background", layer);
    if (HasFatalFailure()) return;
    // each dome draws its day at random; on this one the default values show a daylight sky
    for (CSkyDome* dome : static_cast<CSkyEffect*>(layer->m_pEffect[kSky])->m_pDome) dome->m_iJulianDay = 355;
  }
  CVym_Background_Render* layer = nullptr;
};

TEST_F(BackgroundInEngine, EachBackgroundFillsTheLayer) {
  // With position 0 hidden, almost nothing passes the lit threshold of 30, which gives a dark
  // reference for the pictures below.
  layer->Show(0, false);
  const std::vector<DWORD> hidden = Picture(1.0f, 0.05f);
  EXPECT_EQ(LitPixels(hidden, 30), 0);
  layer->Show(0, true);

  DWORD skyShader = 0;
  for (int type : {kPlasma, kSmoke, kSky}) {
    layer->m_pType->SetValue(0, static_cast<BYTE>(type));
    // Smoke gets full brightness here, and nothing resets it before the sky pass that follows.
    if (type == kSmoke) layer->m_pBrightness->SetValue(0, 1.0f);
    const std::vector<DWORD> picture = Picture(1.0f + type, 0.05f);
    // Each type must light more than half of the picture and change more than half of it compared
    // with the hidden reference.
    EXPECT_GT(LitPixels(picture, 30), static_cast<int>(enginetest::kSize * enginetest::kSize) / 2) << type;
    EXPECT_GT(ChangedPixels(hidden, picture), static_cast<int>(enginetest::kSize * enginetest::kSize) / 2) << type;
  }
  // The sky effect's shader must be registered with the engine under this identifier, with a
  // handle that is not zero.
  EXPECT_EQ(engine->QueryShaderHandle("01739242-61ED-4407-B965-00121693DF87", &skyShader), S_OK);
  EXPECT_NE(skyShader, 0u);
  // the generators are bound to the engine's work texture at the corner's scale
  const D3DSURFACE_DESC& work = engine->GetCanLockWorkTextureDesc();
  EXPECT_EQ(layer->m_pNoise[0]->m_pTexture, engine->GetCanLockWorkTexture());
  // The UV scale is the generator's size over the work texture's size, for example 64 / 256 = 0.25
  // for a texture 256 wide.
  EXPECT_FLOAT_EQ(layer->m_pNoise[0]->m_fUScale, 64.0f / static_cast<float>(work.Width));
  EXPECT_FLOAT_EQ(layer->m_pNoise[1]->m_fVScale, 16.0f / static_cast<float>(work.Height));
}

TEST_F(BackgroundInEngine, PlasmaDriftsAndFollowsItsColour) {
  layer->m_pColor->SetColor(0, D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.0f));
  layer->m_pBrightness->SetValue(0, 0.0f);
  std::vector<DWORD> previous = Picture(0.0f, 0.05f);
  // only red carries a relief; green and blue are the brightness offset, 0
  EXPECT_GT(Mean(previous, 16), 20.0);
  EXPECT_LT(Mean(previous, 8), 4.0);
  EXPECT_LT(Mean(previous, 0), 4.0);
  int moving = 0;
  for (int frame = 0; frame < 4; ++frame) {
    const std::vector<DWORD> picture = Picture(0.0f, 0.25f);
    // A frame counts as moving when more than 64 pixels differ by more than 12. At least three of
    // the four frames must move.
    moving += ChangedPixels(previous, picture, 12) > 64;
    previous = picture;
  }
  EXPECT_GE(moving, 3);
}

TEST_F(BackgroundInEngine, SkyStandsStillAndTakesItsTintAtOnce) {
  layer->m_pType->SetValue(0, kSky);
  const std::vector<DWORD> first = Picture(0.0f, 0.05f);
  const std::vector<DWORD> second = Picture(1.0f, 0.05f);
  // The dome is only recomputed when a value changes, so two frames of the sky match within 3 per
  // channel.
  EXPECT_EQ(ChangedPixels(first, second, 3), 0) << "no value changed: the same sky";
  EXPECT_GT(Mean(first, 0), 10.0);

  layer->m_pColor->SetColor(0, D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
  const std::vector<DWORD> red = Picture(2.0f, 0.05f);
  // The tint multiplies each channel: red tint (1, 0, 0) removes green and blue and leaves red
  // within 3 of the untinted sky.
  EXPECT_LT(Mean(red, 0), 2.0);
  EXPECT_LT(Mean(red, 8), 2.0);
  EXPECT_NEAR(Mean(red, 16), Mean(first, 16), 3.0);

  // a later time of day gives another sky
  layer->m_pColor->SetColor(0, D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
  // 0.3 × 23.99 ≈ 7.2 hours instead of the default 0.8 × 23.99 ≈ 19.2 hours, so the sky must
  // differ in more than 100 pixels.
  layer->m_pSkyParam->SetValue(0, 0.3f);
  const std::vector<DWORD> later = Picture(3.0f, 0.05f);
  EXPECT_GT(ChangedPixels(first, later, 6), 100);
}

TEST_F(BackgroundInEngine, DeviceLossAndRestoreBringTheSkyBack) {
  layer->m_pType->SetValue(0, kSky);
  const std::vector<DWORD> before = Picture(0.0f, 0.05f);
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  // Invalidation releases the dome's vertex buffer. Restore must rebuild it so that the sky is
  // redrawn the same within 3.
  EXPECT_EQ(static_cast<CSkyEffect*>(layer->m_pEffect[kSky])->m_pDome[0]->m_pVertex, nullptr);
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  const std::vector<DWORD> after = Picture(1.0f, 0.05f);
  EXPECT_EQ(ChangedPixels(before, after, 3), 0);
}

// With the mixer and the layer shown at position 1, a frame draws position 1 only: its generator's
// time advances while position 0's stays 0.
TEST_F(BackgroundInEngine, PreviewDrawsItsOwnSmallerImage) {
  mixer->Show(1, true);
  layer->Show(1, true);
  layer->m_pType->SetValue(1, kPlasma);
  Frame(1, 1.0f, 0.05f);
  EXPECT_GT(LitPixels(capture.pixels, 30), static_cast<int>(enginetest::kSize * enginetest::kSize) / 2);
  EXPECT_GT(layer->m_pNoise[1]->m_fTime, 0.0f);
  EXPECT_EQ(layer->m_pNoise[0]->m_fTime, 0.0f) << "pos 0 never drew";
}

}  // namespace
}  // namespace plugintest
