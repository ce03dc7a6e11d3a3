// The blur mixer drawn through the engine on a headless device: its picture in the output, the
// ten layouts, the post effects against their formulas, the sound it follows, and device loss.
#include <cmath>

#include "QelShaderManager.h"
#include "blur_fixture.h"

namespace blurtest {
namespace {

using enginetest::kSize;

int LitCount(const std::vector<DWORD>& picture, int threshold = 60) {
  int lit = 0;
  for (DWORD p : picture) lit += Grey(p) > threshold;
  return lit;
}

class BlurMixerOnEngine : public BlurMixerTest {};

TEST_F(BlurMixerOnEngine, MixShowsInTheOutputAndReplacesWhatLiesBeneath) {
  Start();
  layer->SetColor(0.5f, 0.25f, 0.75f);
  layer->Show(0, false);
  EXPECT_EQ(LitCount(Picture(), 4), 0) << "nothing visible inside: nothing drawn";

  layer->Show(0, true);
  Picture();
  EXPECT_TRUE(Near(capture.At(10, 10), 0x7F3FBF));
  EXPECT_TRUE(Near(capture.At(50, 50), 0x7F3FBF));
  EXPECT_EQ(blur->m_iFinalTexture, 0);

  blur->m_pBrightness->SetValue(0, 0.5f);
  blur->m_pGreen->SetValue(0, 0.0f);
  Picture();
  EXPECT_TRUE(Near(capture.At(32, 32), 0x40005F));
  blur->m_pBrightness->SetValue(0, 1.0f);
  blur->m_pGreen->SetValue(0, 1.0f);

  // an additive mixer drawn before: its red is replaced, even where the blur mixer is black
  beneath->Show(0, true);
  red->Show(0, true);
  layer->SetRect(-1, -1, 0, 1);
  Picture();
  EXPECT_TRUE(Near(capture.At(16, 32), 0x7F3FBF));
  EXPECT_TRUE(Near(capture.At(48, 32), 0x000000));
  blur->Show(0, false);
  Picture();
  EXPECT_TRUE(Near(capture.At(48, 32), 0xFF0000));
}

TEST_F(BlurMixerOnEngine, DivisionChoosesTheLayout) {
  Start();
  layer->SetRect(-1, 0, 0, 1);  // the top-left quarter of the mixer's picture
  struct Point {
    UINT x, y;
  };
  struct Layout {
    int index;
    std::vector<Point> lit, dark;
  };
  const Layout layouts[] = {
      {0, {{16, 16}}, {{48, 16}, {16, 48}, {48, 48}}},
      // nine tiles of 21.3 pixels, each lit in its own top-left quarter
      {2, {{5, 5}, {26, 5}, {48, 5}, {5, 26}, {26, 48}, {48, 48}}, {{16, 5}, {5, 16}, {37, 37}, {58, 58}}},
      {3, {{3, 3}, {19, 3}, {51, 51}}, {{11, 3}, {3, 11}, {62, 62}}},
      // "ﾐﾗｰ1": the top-left quarter mirrored into all four
      {6, {{16, 16}, {48, 16}, {16, 48}, {48, 48}}, {}},
      // "ﾐﾗｰ2": the left half mirrored onto the right
      {7, {{16, 16}, {48, 16}}, {{16, 48}, {48, 48}}},
      // "ﾐﾗｰ3": the top half mirrored onto the bottom
      {8, {{16, 16}, {16, 48}}, {{48, 16}, {48, 48}}},
      {9, {{16, 16}}, {{48, 16}, {16, 48}, {48, 48}}},  // shaking by a silent sound: still
  };
  for (const Layout& l : layouts) {
    blur->m_pDivision->SetValue(0, static_cast<BYTE>(l.index));
    Picture();
    EXPECT_EQ(blur->GetBillBoardMode(0), l.index + 1);
    EXPECT_FALSE(blur->m_pDivision->IsChange(0));
    for (const Point& p : l.lit) EXPECT_GT(Grey(capture.At(p.x, p.y)), 200) << l.index << " at " << p.x << "," << p.y;
    for (const Point& p : l.dark) EXPECT_LT(Grey(capture.At(p.x, p.y)), 20) << l.index << " at " << p.x << "," << p.y;
  }

  // dots leave gaps between them, the mosaic's blocks touch
  layer->SetRect(-1, -1, 1, 1);
  blur->m_pDivision->SetValue(0, 4);
  const int dots = LitCount(Picture());
  blur->m_pDivision->SetValue(0, 5);
  const int mosaic = LitCount(Picture());
  EXPECT_LT(dots, static_cast<int>(kSize * kSize * 9 / 10));
  EXPECT_GT(dots, static_cast<int>(kSize * kSize / 5));
  EXPECT_GT(mosaic, dots);

  // the other pos keeps its own layout
  EXPECT_EQ(blur->GetBillBoardMode(1), 1);
}

TEST_F(BlurMixerOnEngine, ShakeFollowsTheSoundLevel) {
  Start();
  layer->SetRect(-1, -1, 0, 1);  // the left half
  blur->m_pDivision->SetValue(0, 9);
  const float peak = (1.5707964f + 14.0f * 3.1415927f) / 22.3f;  // sin(time x 22.3) = 1
  auto rightHalfLit = [this] {
    int lit = 0;
    for (UINT y = 0; y < kSize; ++y)
      for (UINT x = kSize / 2; x < kSize; ++x) lit += Grey(capture.At(x, y)) > 60;
    return lit;
  };
  SetSound(false);
  Picture(peak);
  const int still = rightHalfLit();
  const int leftEdge = Grey(capture.At(1, 32));
  SetSound(true);
  Picture(peak);
  ASSERT_GT(engine->GetSoundCurrentLevel(), 60000);
  // moved right by the level x 7.6e-7 (0.05 of the half width at full level): about 1.6 columns
  EXPECT_LT(Grey(capture.At(1, 32)), leftEdge - 60);
  EXPECT_GE(rightHalfLit(), still + static_cast<int>(kSize));
  EXPECT_LE(rightHalfLit(), still + static_cast<int>(3 * kSize));
}

TEST_F(BlurMixerOnEngine, TrailBuildsUpFromBlackAtTheRateOfTheScale) {
  Start();
  SelectEffect(CSoftBlur_Mixer::kEffectTrail);
  // e = 0.5 x 0.2: after n frames the history holds 1 - 0.9^n of the mix
  for (int n = 1; n <= 6; ++n) {
    Picture();
    EXPECT_EQ(blur->m_iFinalTexture, 1);
    EXPECT_NEAR(Grey(capture.At(32, 32)), 255.0 * (1.0 - std::pow(0.9, n)), 4.0) << "frame " << n;
  }
  // another effect and back: a black history again; "拡大縮小" 1 gives e = 0.2
  SelectEffect(CSoftBlur_Mixer::kEffectNone);
  EXPECT_GT(Grey(Picture()[0]), 250);
  EXPECT_EQ(blur->m_iFinalTexture, 0);
  SelectEffect(CSoftBlur_Mixer::kEffectTrail);
  blur->m_pScale->SetValue(0, 1.0f);
  Picture();
  EXPECT_NEAR(Grey(capture.At(32, 32)), 51, 4);
  // a black mix adds nothing: the trail fades by e per frame
  layer->SetColor(0, 0, 0);
  Picture();
  EXPECT_NEAR(Grey(capture.At(32, 32)), 41, 4);
}

TEST_F(BlurMixerOnEngine, PreviewKeepsItsOwnEffect) {
  Start();
  blur->Show(1, true);
  layer->Show(1, true);
  blur->m_pEffect->SetValue(1, CSoftBlur_Mixer::kEffectTrail);
  Frame(1, 1.0f, 0.05f);
  EXPECT_EQ(blur->m_iFinalTexture, 1);
  EXPECT_NEAR(Grey(capture.At(32, 32)), 25, 4) << "the preview's first trail frame";
  Picture();
  EXPECT_EQ(blur->m_iFinalTexture, 0);
  EXPECT_GT(Grey(capture.At(32, 32)), 250) << "the output shows the plain mix";
  Frame(1, 1.0f, 0.05f);
  EXPECT_NEAR(Grey(capture.At(32, 32)), 48, 4) << "the preview's history went on";
}

TEST_F(BlurMixerOnEngine, TurningTrailMovesTheFreshMixWithTheTime) {
  Start();
  layer->SetRect(-1, -1, 0, 1);
  auto rightHalfLit = [this] {
    int lit = 0;
    for (UINT y = 0; y < kSize; ++y)
      for (UINT x = kSize / 2 + 6; x < kSize; ++x) lit += Grey(capture.At(x, y)) > 8;
    return lit;
  };
  SelectEffect(CSoftBlur_Mixer::kEffectTrail);
  for (int i = 0; i < 3; ++i) Picture(2.0f);
  EXPECT_EQ(rightHalfLit(), 0);
  SelectEffect(CSoftBlur_Mixer::kEffectRotateTrail);
  for (int i = 0; i < 3; ++i) Picture(2.0f);  // scaled by about 2 and turned by 1 radian
  EXPECT_GT(rightHalfLit(), static_cast<int>(kSize * kSize / 8));
}

TEST_F(BlurMixerOnEngine, TurningZoomBlurIsTheIdentityAtTheDefaults) {
  Start();
  layer->SetColor(0.8f, 0.4f, 0.2f);
  layer->SetRect(-0.5f, -0.5f, 0.5f, 0.5f);  // pixels 16 to 47
  SelectEffect(CSoftBlur_Mixer::kEffectRotateZoom);
  const std::vector<DWORD> blurred = Picture();
  EXPECT_EQ(blur->m_iFinalTexture, 0);
  // M is the identity: only the down- and up-sampling touches the edges
  for (UINT at : {24u, 32u, 36u}) EXPECT_TRUE(Near(capture.At(at, at), 0xCC6633, 6)) << at;
  EXPECT_LT(Grey(capture.At(56, 32)), 4);
  EXPECT_LT(Grey(capture.At(4, 8)), 4);

  // "拡大縮小" 0: s = 0.7, the copies grow and light spreads beyond the square
  blur->m_pScale->SetValue(0, 0.0f);
  Picture();
  EXPECT_GT(Grey(capture.At(53, 32)), 12);
  EXPECT_GT(Grey(capture.At(32, 10)), 12);
  // "拡大縮小" 1: s = 1.3, the copies shrink into the square: nothing outside
  blur->m_pScale->SetValue(0, 1.0f);
  Picture();
  EXPECT_LT(Grey(capture.At(53, 32)), 4);
  EXPECT_LT(Grey(capture.At(46, 32)), Grey(blurred[32 * kSize + 46]) - 20);

  // "回転" 1: copies turned by 0.5, 1 and 1.5 radians: the square's corners fade, its sides widen
  blur->m_pScale->SetValue(0, 0.5f);
  blur->m_pRotation->SetValue(0, 1.0f);
  Picture();
  int changed = 0;
  for (std::size_t i = 0; i < blurred.size(); ++i) changed += std::abs(Grey(capture.pixels[i]) - Grey(blurred[i])) > 16;
  EXPECT_GT(changed, 150);
  EXPECT_LT(Grey(capture.At(46, 46)), Grey(blurred[46 * kSize + 46]) - 20);  // the corners fade
}

TEST_F(BlurMixerOnEngine, ThresholdKeepsOnlyTheBrightParts) {
  Start();
  // left: grey 0.75, luminance 0.75 -> (0.75 - 0.49) x 1.96; right: red, luminance 0.3 -> 0
  layer->SetColor(0.75f, 0.75f, 0.75f);
  layer->SetRect(-1, -1, 0, 1);
  auto* right = AddLayer("Right", blur);
  right->SetColor(1, 0, 0);
  right->SetRect(0, -1, 1, 1);
  Restore();  // the new layer's device objects
  blur->Show(0, true);
  layer->Show(0, true);
  right->Show(0, true);
  SelectEffect(CSoftBlur_Mixer::kEffectThreshold);
  Picture();
  EXPECT_EQ(blur->m_iFinalTexture, 0);
  const int glow = static_cast<int>((0.75f - 0.49f) * 1.9607843f * 255.0f);
  EXPECT_TRUE(Near(capture.At(12, 32), static_cast<DWORD>(glow * 0x010101), 6));
  EXPECT_TRUE(Near(capture.At(52, 32), 0x000000, 4));
  // white is kept whole
  layer->SetColor(1, 1, 1);
  Picture();
  EXPECT_TRUE(Near(capture.At(12, 32), 0xFFFFFF, 4));
}

TEST_F(BlurMixerOnEngine, SoundZoomSpreadsWithTheSmoothedLevel) {
  Start();
  layer->SetRect(-0.5f, -0.5f, 0.5f, 0.5f);
  SelectEffect(CSoftBlur_Mixer::kEffectSoundZoom);
  SetSound(false);
  Picture();
  EXPECT_EQ(blur->m_fSmoothLevel[0], 0.0f);
  EXPECT_LT(Grey(capture.At(56, 32)), 4) << "k = 1: the picture stays";
  EXPECT_GT(Grey(capture.At(32, 32)), 250);

  SetSound(true);
  Picture();
  const float level = engine->GetSoundCurrentLevel() / 65536.0f;
  EXPECT_GT(level, 0.9f);
  EXPECT_FLOAT_EQ(blur->m_fSoundLevel, level);
  EXPECT_FLOAT_EQ(blur->m_fSmoothLevel[0], level);
  EXPECT_EQ(blur->m_fSmoothLevel[1], 0.0f);
  EXPECT_GT(Grey(capture.At(56, 32)), 100) << "k = 0.9: the copies grow beyond the square";

  // silence: the follower decays by 1 - 2 x elapsed per frame, and at once for a frame of 0.5 s
  SetSound(false);
  Picture(1.0f, 0.1f);
  EXPECT_EQ(engine->GetSoundCurrentLevel(), 0);
  EXPECT_FLOAT_EQ(blur->m_fSmoothLevel[0], level * 0.8f);
  Picture(1.0f, 0.1f);
  EXPECT_FLOAT_EQ(blur->m_fSmoothLevel[0], level * 0.8f * 0.8f);
  Picture(1.0f, 0.5f);
  EXPECT_EQ(blur->m_fSmoothLevel[0], 0.0f);
}

TEST_F(BlurMixerOnEngine, DeviceLossRestartsTheTrailAndRecreatesTheShaders) {
  auto* second = NewBlurMixer("Blur2");
  ASSERT_NE(second, nullptr);
  Start();
  // both mixers share one registered shader of each name
  EXPECT_EQ(engine->GetShaderManager()->GetCount(), 4 + 6);
  EXPECT_NE(blur->m_dwBlurTurnVS, 0u);
  EXPECT_EQ(second->m_dwBlurTurnVS, blur->m_dwBlurTurnVS);
  EXPECT_EQ(second->m_dwBlurMeanPS, blur->m_dwBlurMeanPS);
  EXPECT_EQ(second->m_dwScanLinePS, blur->m_dwScanLinePS);
  EXPECT_EQ(blur->m_dwBlurVS, blur->m_dwBlurOffsetVS) << "the offset blur is selected after a restore";
  EXPECT_NE(blur->m_pScanLineTexture, nullptr);

  SelectEffect(CSoftBlur_Mixer::kEffectTrail);
  for (int i = 0; i < 3; ++i) Picture();
  EXPECT_GT(Grey(capture.At(32, 32)), 60);

  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  EXPECT_EQ(blur->m_pScanLineTexture, nullptr);
  EXPECT_EQ(engine->GetShaderManager()->GetCount(), 0);
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  EXPECT_EQ(engine->GetShaderManager()->GetCount(), 4 + 6);
  Picture();
  EXPECT_NEAR(Grey(capture.At(32, 32)), 25, 4) << "a black history after the loss";
}

// The scan-line monitor needs a picture at least as tall as the mask's 256 lines.
class BlurMixerScanLines : public BlurMixerTest {
 protected:
  BlurMixerScanLines() : BlurMixerTest(256) {}
};

TEST_F(BlurMixerScanLines, EveryOtherLineIsDarkened) {
  Start();
  // the mask itself: grey and white lines from the top
  D3DLOCKED_RECT locked{};
  ASSERT_NE(blur->m_pScanLineTexture, nullptr);
  D3DSURFACE_DESC desc{};
  blur->m_pScanLineTexture->GetLevelDesc(0, &desc);
  ASSERT_EQ(desc.Width, 1u);
  ASSERT_EQ(desc.Height, 256u);
  ASSERT_EQ(blur->m_pScanLineTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < 256; ++y) {
    const DWORD texel = *reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
    ASSERT_EQ(texel & 0xFFFFFF, y % 2 ? 0xFFFFFFu : 0x8E8E8Eu) << "line " << y;
  }
  blur->m_pScanLineTexture->UnlockRect(0);

  layer->SetColor(0.5f, 1.0f, 0.25f);
  SelectEffect(CSoftBlur_Mixer::kEffectScanLine);
  Picture();
  ASSERT_EQ(blur->m_iFinalTexture, 1);
  UINT width = 0, height = 0;
  const std::vector<DWORD> mix = ReadTexture(blur->GetRenderTexture(0, 0), width, height);
  const std::vector<DWORD> monitor = ReadTexture(blur->GetFinalRenderTexture(0), width, height);
  ASSERT_EQ(height, 256u);
  const DWORD bright = 0x7FFF3F, dark = 0x478E23;  // x 142/255 on the even lines
  for (UINT y = 0; y < height; ++y) {
    EXPECT_TRUE(Near(mix[y * width + 128], bright, 3)) << "the mix keeps its lines: " << y;
    EXPECT_TRUE(Near(monitor[y * width + 128], y % 2 ? bright : dark, 3)) << "line " << y;
  }
}

}  // namespace
}  // namespace blurtest
