// The rail layer: its values as the operator sees them, the growth and forks of a rail, the
// life of a network and the chased rail, the camera table, the fade, and the head-up line.
#include <cmath>
#include <string>

#include "DX8AdvancedFont.h"
#include "DX8Shader.h"
#include "HeadUpText.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "RailBranch.h"
#include "RailEffect.h"
#include "RailTrack.h"
#include "Vym_Rail_Render.h"
#include "drawing_device.h"
#include "library_layer.h"
#include "win/crt.h"

namespace {

// Compares each coordinate of got to (x, y, z) within 1e-4 and tags any failure with what, so a
// bad point names the case it came from.
void ExpectPoint(const D3DXVECTOR3& got, float x, float y, float z, const std::string& what) {
  EXPECT_NEAR(got.x, x, 1e-4f) << what;
  EXPECT_NEAR(got.y, y, 1e-4f) << what;
  EXPECT_NEAR(got.z, z, 1e-4f) << what;
}

// A rail made by the layer's library, with its values registered.
class RailLayer : public layertest::LibraryLayer<CVym_Rail_Render> {
 protected:
  // The library name lets LibraryLayer create the layer and register its values; the fixture's
  // layer and Frames come from LibraryLayer.
  RailLayer() : LibraryLayer("Vym_Rail_Render") {}
};

// The Action group holds exactly three values, in this order. Their kind codes match what is read
// back below: 1 for the float brightness, 3 for the colour and 2 for the camera list.
TEST_F(RailLayer, ValuesOfTheActionAndTextureGroups) {
  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 3);
  const struct {
    const char* name;
    BYTE kind;
  } rows[] = {{"明るさ", 1}, {"色", 3}, {"カメラ", 2}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(action->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(action->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  // The group's entries are the layer's own members, so a value set through the group reaches the
  // same objects the frame reads.
  EXPECT_EQ(action->GetVariable(0), layer->m_pBrightness);
  EXPECT_EQ(action->GetVariable(1), layer->m_pColor);
  EXPECT_EQ(action->GetVariable(2), layer->m_pCamera);

  const char* const cameras[] = {"前方", "頭上", "パン", "前方 + Dark Rail"};
  ASSERT_EQ(layer->m_pCamera->GetCandidacyCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(layer->m_pCamera->GetCandidacy(i), cameras[i]);
  // The camera is a four-way choice, not an on/off switch.
  EXPECT_FALSE(layer->m_pCamera->m_bBooleanType);
  // Both pos start alike: brightness 0.5, white with alpha 0, and the first camera.
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 0.5f);
    const D3DXCOLOR c = layer->m_pColor->GetColor(pos);
    EXPECT_EQ(c, D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(layer->m_pCamera->GetSelectedIndex(pos), 0);
  }
  ExpectTextureMedium(layer->m_pTexture);
  EXPECT_EQ(layer->GetActionStatus(), 0);
}

// One frame of pos 1 copies its camera index into the effect and multiplies its colour by its
// brightness, alpha included. For example, (1, 0.5, 0.25, 0.5) x 0.8 gives (0.8, 0.4, 0.2, 0.4).
// Pos 0 is never framed, so its selection stays -1 and it has no network.
TEST_F(RailLayer, FrameCopiesCameraAndTheBrightenedColourOfItsPos) {
  layer->m_pCamera->SetValue(1, 2);
  layer->m_pColor->SetColor(1, D3DXCOLOR(1.0f, 0.5f, 0.25f, 0.5f));
  layer->m_pBrightness->SetValue(1, 0.8f);
  Frames(1, 1, 0.1f);
  CRailEffect* effect = layer->m_pEffect;
  EXPECT_EQ(effect->m_iSelection[1], 2);
  EXPECT_EQ(effect->m_iSelection[0], -1);
  ExpectPoint(D3DXVECTOR3(effect->m_Color[1].r, effect->m_Color[1].g, effect->m_Color[1].b), 0.8f, 0.4f, 0.2f,
              "colour x brightness");
  EXPECT_FLOAT_EQ(effect->m_Color[1].a, 0.4f);
  EXPECT_NE(effect->m_pRoot[1], nullptr);
  EXPECT_EQ(effect->m_pRoot[0], nullptr) << "each pos has its own network";
}

// ForkWith(r) always adds the straight rail; r 0 adds left, 1 adds right, 3 adds both and 2 adds
// neither. Each new rail turns by -7.5, 7.5 or 0, and starts with one point at the fork, timer 1
// and progress 0.
TEST(RailBranch, ForkRuleStartsTheRailsOfEachDraw) {
  const struct {
    int r;
    bool left, right;
  } rows[] = {{0, true, false}, {1, false, true}, {2, false, false}, {3, true, true}};
  for (const auto& row : rows) {
    CRailBranch fork(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    fork.ForkWith(row.r);
    EXPECT_EQ(fork.m_pChild[CRailBranch::kLeft] != nullptr, row.left) << row.r;
    EXPECT_EQ(fork.m_pChild[CRailBranch::kRight] != nullptr, row.right) << row.r;
    ASSERT_NE(fork.m_pChild[CRailBranch::kStraight], nullptr) << row.r;
    // LastChild is the straight rail even when side rails exist; that is the rail a chase moves
    // onto.
    EXPECT_EQ(fork.LastChild(), fork.m_pChild[CRailBranch::kStraight]) << "the camera takes the straight rail";
    const float turns[3] = {-7.5f, 7.5f, 0.0f};
    for (int i = 0; i < 3; ++i) {
      const CRailTrack* rail = fork.m_pChild[i];
      if (!rail) continue;
      EXPECT_EQ(rail->m_fTurn, turns[i]) << row.r << " child " << i;
      EXPECT_EQ(rail->m_iCount, 1);
      EXPECT_EQ(rail->m_fTimer, 1.0f);
      EXPECT_EQ(rail->m_fProgress, 0.0f);
      ExpectPoint(rail->m_vPoints[0], 1.0f, 2.0f, 3.0f, "starts at the fork");
    }
  }
  // the draw is rand() AND 3
  win::srand(11);
  // Fork draws rand() & 3, so reseeding with the same value makes it draw the r computed here.
  const int r = win::rand() & 3;
  win::srand(11);
  CRailBranch fork(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  fork.Fork();
  EXPECT_EQ(fork.m_pChild[CRailBranch::kLeft] != nullptr, r == 0 || r == 3);
  EXPECT_EQ(fork.m_pChild[CRailBranch::kRight] != nullptr, r == 1 || r == 3);
}

// Each half unit of progress lays one segment of (turn, 0, 15). With 1.2, two segments are laid
// (count 1 + 2 = 3) and 0.2 is left over. The tip lies 0.4 of the way along the next segment, at
// (15 + 3, 0, 30 + 6).
TEST(RailTrack, LongStepAddsSeveralSegmentsAndMovesTheTip) {
  CRailTrack rail(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 7.5f);
  // The timer counts down by elapsed; at 100 it cannot reach zero, so no turn decision resets the
  // progress.
  rail.m_fTimer = 100.0f;  // no turn decision here
  rail.Update(1.2f);
  EXPECT_EQ(rail.m_iCount, 3);
  EXPECT_NEAR(rail.m_fProgress, 0.2f, 1e-5f);
  ExpectPoint(rail.m_vPoints[1], 7.5f, 0.0f, 15.0f, "first segment");
  ExpectPoint(rail.m_vPoints[2], 15.0f, 0.0f, 30.0f, "second segment");
  // the tip runs 2 x progress of the way along the next segment
  ExpectPoint(rail.Tip(), 15.0f + 0.4f * 7.5f, 0.0f, 30.0f + 0.4f * 15.0f, "tip");
  ExpectPoint(rail.m_vPoints[3], 15.0f + 0.4f * 7.5f, 0.0f, 36.0f, "tip stored after the fixed points");
  EXPECT_EQ(rail.m_pFork, nullptr);
}

// With turn 0 each segment adds 15 to z. 4.2 lays eight segments (count 9) and leaves 0.2. Adding
// 1.3 gives 1.5, but the tenth point forks the rail and stops the growth. The fork sits at 9 x 15
// = 135.
TEST(RailTrack, TenthPointForksAndTheForkStartsStill) {
  CRailTrack rail(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 0.0f);
  rail.m_fTimer = 100.0f;
  rail.Update(4.2f);  // 8 more points: 9
  ASSERT_EQ(rail.m_iCount, 9);
  EXPECT_EQ(rail.m_pFork, nullptr);
  rail.Update(1.3f);  // progress 1.5: the tenth point, then the rest of the step is dropped
  ASSERT_EQ(rail.m_iCount, 10);
  ASSERT_NE(rail.m_pFork, nullptr);
  ExpectPoint(rail.m_pFork->m_vStart, 0.0f, 0.0f, 135.0f, "fork at the tenth point");
  // The fork's rails are updated with 0 when made, so each one's tip, stored after its single
  // point, lies at its start.
  for (const CRailTrack* child : rail.m_pFork->m_pChild) {
    if (!child) continue;
    EXPECT_EQ(child->m_iCount, 1);
    EXPECT_EQ(child->m_fProgress, 0.0f) << "updated with 0";
    EXPECT_EQ(child->m_fTimer, 1.0f);
    ExpectPoint(child->m_vPoints[1], 0.0f, 0.0f, 135.0f, "its tip at its start");
  }
  // a finished rail hands its steps to its fork
  const float progress = rail.m_fProgress;
  // Once finished, the rail's own progress stays put and the elapsed time goes to its fork's
  // straight rail.
  rail.Update(0.25f);
  EXPECT_EQ(rail.m_fProgress, progress);
  EXPECT_NEAR(rail.m_pFork->LastChild()->m_fProgress, 0.25f, 1e-6f);
}

// Each seed is tried twice: first to read the turn draw rand() & 7, then to drive the rail. 0
// veers to 7.5, 1 to -7.5, anything else goes straight.
TEST(RailTrack, TurnDecisionPicksTheVeerAndDropsTheSegmentProgress) {
  for (unsigned seed = 1; seed < 40; ++seed) {
    win::srand(seed);
    const int r = win::rand() & 7;
    const float want = r == 0 ? 7.5f : r == 1 ? -7.5f : 0.0f;
    win::srand(seed);
    CRailTrack rail(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 7.5f);
    // 0.3 alone lays no segment; together with 0.71 the total is 1.01. That lays two segments at
    // the starting turn 7.5, then the countdown of 1 runs out: the new turn is picked, the timer
    // is set back to 1 and the leftover progress is dropped.
    rail.Update(0.3f);
    EXPECT_EQ(rail.m_iCount, 1);
    rail.Update(0.71f);  // progress 1.01: two segments, then the timer runs out
    EXPECT_EQ(rail.m_iCount, 3) << seed;
    EXPECT_EQ(rail.m_fTurn, want) << seed;
    EXPECT_EQ(rail.m_fTimer, 1.0f);
    EXPECT_EQ(rail.m_fProgress, 0.0f);
    // the tip jumps back to the last fixed point
    ExpectPoint(rail.Tip(), 15.0f, 0.0f, 30.0f, "tip back at the last point");
  }
}

// The effect's network and chase, driven without a device.
class RailNetwork : public testing::Test {
 protected:
  // Steps one pos by count frames of elapsed, with a null first argument and time 0.
  void Frames(int pos, int count, float elapsed = 0.1f) {
    for (int i = 0; i < count; ++i) effect.FrameMove(pos, nullptr, 0.0f, elapsed);
  }
  CRailEffect effect;
};

TEST_F(RailNetwork, NewEffectWaitsForItsFirstFrame) {
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(effect.m_pRoot[pos], nullptr);
    EXPECT_EQ(effect.m_pFollowed[pos], nullptr);
    EXPECT_EQ(effect.m_fClock[pos], 0.0f);
    EXPECT_EQ(effect.m_vEye[pos].x, 0.0f);
    // A new effect's eye starts 10 up, before any frame has aimed it.
    EXPECT_EQ(effect.m_vEye[pos].y, 10.0f);
    EXPECT_EQ(effect.m_iSelection[pos], -1);
  }
  EXPECT_EQ(effect.m_fTempo, 120.0f);
}

// The first frame of a pos builds its network at the origin and chases the root's straight rail,
// updating it in that same frame.
TEST_F(RailNetwork, FirstFrameBuildsTheNetworkAndTheCameraChasesStraightOn) {
  Frames(0, 1);
  ASSERT_NE(effect.m_pRoot[0], nullptr);
  EXPECT_EQ(effect.m_pRoot[1], nullptr);
  ExpectPoint(effect.m_pRoot[0]->m_vStart, 0.0f, 0.0f, 0.0f, "root at the origin");
  ASSERT_NE(effect.m_pFollowed[0], nullptr);
  EXPECT_EQ(effect.m_pFollowed[0], effect.m_pRoot[0]->m_pChild[CRailBranch::kStraight]);
  EXPECT_NEAR(effect.m_pFollowed[0]->m_fProgress, 0.1f, 1e-6f) << "updated in its first frame";

  // after the tenth point of the chased rail, the straight rail of its fork
  CRailTrack* chased = effect.m_pFollowed[0];
  int frames = 0;
  // Frames run until the chase moves off the first rail. The 400-frame cap (40 s) stops the loop
  // if it never does.
  while (effect.m_pFollowed[0] == chased && frames < 400) {
    Frames(0, 1);
    ++frames;
  }
  ASSERT_LT(frames, 400) << "the chased rail never finished";
  EXPECT_LT(effect.m_fTime[0], CRailEffect::kLife) << "within one life of the network";
  ASSERT_TRUE(chased->IsFinished());
  ASSERT_NE(chased->m_pFork, nullptr);
  EXPECT_EQ(effect.m_pFollowed[0], chased->m_pFork->m_pChild[CRailBranch::kStraight]);
  EXPECT_EQ(effect.m_pFollowed[0]->m_iCount, 1);
}

// Pos 1 gets three frames of its own, to show that rebuilding pos 0 leaves it alone.
TEST_F(RailNetwork, NetworkIsRebuiltAfterTwentySecondsOfItsPos) {
  Frames(0, 1);
  Frames(1, 3);
  // 19.95 + 0.1 crosses the 20-second life, so this frame rebuilds pos 0. Its time goes back to 0,
  // but the new straight rail still gets this frame's 0.1.
  effect.m_fTime[0] = 19.95f;
  Frames(0, 1);  // 20.05
  EXPECT_EQ(effect.m_fTime[0], 0.0f);
  ASSERT_NE(effect.m_pRoot[0], nullptr);
  const CRailTrack* straight = effect.m_pRoot[0]->m_pChild[CRailBranch::kStraight];
  ASSERT_NE(straight, nullptr);
  EXPECT_EQ(straight->m_iCount, 1);
  EXPECT_NEAR(straight->m_fProgress, 0.1f, 1e-6f);
  EXPECT_EQ(effect.m_pFollowed[0], straight);
  // the clock of the "頭上" echo keeps growing; the other pos keeps its own network and time
  EXPECT_NEAR(effect.m_fClock[0], 0.2f, 1e-6f);
  EXPECT_NEAR(effect.m_fTime[1], 0.3f, 1e-6f);
  EXPECT_NEAR(effect.m_fClock[1], 0.3f, 1e-6f);

  // Reset clears only the named pos's clock.
  effect.Reset(0);
  EXPECT_EQ(effect.m_fClock[0], 0.0f);
  EXPECT_NEAR(effect.m_fClock[1], 0.3f, 1e-6f);
}

// The share climbs as t / 4 over the first four seconds, stays 1, and falls as (20 - t) / 4 over
// the last four. At 18 that is 2 / 4 = 0.5.
TEST(RailEffect, FadesInOverFourSecondsAndOutOverTheLastFour) {
  const struct {
    float t, share;
  } rows[] = {{0.0f, 0.0f}, {1.0f, 0.25f}, {4.0f, 1.0f}, {10.0f, 1.0f}, {16.0f, 1.0f}, {18.0f, 0.5f}, {20.0f, 0.0f}};
  for (const auto& row : rows) EXPECT_FLOAT_EQ(CRailEffect::Fade(row.t), row.share) << row.t;
}

TEST(RailEffect, CameraTableOfTheFourViewpoints) {
  const float t = 1.3f, clock = 42.0f;
  // o sways the eye sideways and w bobs it; clock only enters the echo of camera 1.
  const float o = 30.0f * std::sin(0.7f * t), w = 5.0f * std::sin(t);
  const struct {
    int index;
    D3DXVECTOR3 d, e, m;
    float k;
  } rows[] = {
      {0, {0, 0, 0}, {o, w + 12, -100}, {0, -1, 0}, 0.7f},
      {1, {0, 0, -25}, {0, 50, w - 6}, {1, -10, clock}, 0.7f},
      {2, {0, 0, -25}, {o, w + 12, 25 * std::sin(t)}, {0, -1, 0}, 0.7f},
      {3, {0, 0, 0}, {o, w + 12, -100}, {10 * std::sin(t), 0.5f, 20 * std::sin(1.3f * t)}, 0.4f},
  };
  for (const auto& row : rows) {
    const CRailEffect::Camera camera = CRailEffect::CameraOf(row.index, t, clock);
    const std::string what = "camera " + std::to_string(row.index);
    ExpectPoint(camera.target, row.d.x, row.d.y, row.d.z, what + " target");
    ExpectPoint(camera.eye, row.e.x, row.e.y, row.e.z, what + " eye");
    ExpectPoint(camera.echo, row.m.x, row.m.y, row.m.z, what + " echo");
    EXPECT_EQ(camera.echoFactor, row.k) << what;
  }
}

TEST(RailEffect, CameraAimsAtTheChasedTipFromItsViewpoint) {
  CRailEffect effect;
  effect.FrameMove(1, nullptr, 0.0f, 0.2f);
  effect.m_iSelection[1] = 1;  // "頭上"
  // AimCamera puts the look-at at the tip plus the camera's target offset, and the eye at the
  // look-at plus its eye offset. For camera 1 at t = 2 the eye is tip + (0, 50, -25 + 5 sin 2 -
  // 6).
  effect.AimCamera(1, 2.0f);
  const D3DXVECTOR3 tip = effect.m_pFollowed[1]->Tip();
  ExpectPoint(effect.m_vLookAt[1], tip.x, tip.y, tip.z - 25.0f, "look-at");
  ExpectPoint(effect.m_vEye[1], tip.x, tip.y + 50.0f, tip.z - 25.0f + 5.0f * std::sin(2.0f) - 6.0f, "eye");
  // the view looks from the eye to the look-at point
  D3DXVECTOR3 seen;
  // In the left-handed view the look-at point lands on the view axis, in front of the eye.
  D3DXVec3TransformCoord(&seen, &effect.m_vLookAt[1], &effect.m_matView);
  EXPECT_NEAR(seen.x, 0.0f, 1e-3f);
  EXPECT_NEAR(seen.y, 0.0f, 1e-3f);
  EXPECT_GT(seen.z, 0.0f);
}

TEST(RailEffect, HeadUpLineShowsTheCameraPosition) {
  // Each coordinate is shown with one decimal, zero-padded to six characters after its letter; a
  // wider value such as 12345.6 keeps every digit.
  EXPECT_EQ(CRailEffect::HeadUpLine(D3DXVECTOR3(0.0f, 10.0f, -100.0f)), "X:0000.0 Y:0010.0 Z:-100.0");
  EXPECT_EQ(CRailEffect::HeadUpLine(D3DXVECTOR3(-3.25f, 12345.6f, 7.04f)), "X:-003.2 Y:12345.6 Z:0007.0");
}

// The rails' ribbons and the echo of the network, drawn on a recording device.
TEST(RailEffect, DrawsEveryRailTwiceAsAFlatRibbonAndTheEchoDimmer) {
  // EffectOnDevice ties the effect to a recording device, so every draw and the states in force at
  // it can be read back.
  CRailEffect effect;
  railtest::EffectOnDevice on(effect);
  railtest::DrawingDevice& device = on.device;
  effect.m_dwShader[1] = 77;
  effect.m_Color[1] = D3DXCOLOR(0.5f, 0.5f, 0.5f, 0.0f);
  effect.FrameMove(1, nullptr, 0.0f, 0.1f);
  // a finished rail whose fork has one rail: three rails, each drawn twice
  CRailBranch* root = effect.m_pRoot[1];
  for (CRailTrack*& child : root->m_pChild)
    if (child != root->m_pChild[CRailBranch::kStraight]) {
      delete child;
      child = nullptr;
    }
  CRailTrack* rail = root->m_pChild[CRailBranch::kStraight];
  rail->m_fTimer = 100.0f;
  // 4.6 covers the 4.5 that nine segments need, so the rail reaches ten points and forks.
  rail->Update(4.6f);
  ASSERT_TRUE(rail->IsFinished());
  for (CRailTrack*& child : rail->m_pFork->m_pChild) {
    delete child;
    child = nullptr;
  }
  // ForkWith(1) makes the right and straight rails, two points each (start and tip). That gives
  // rails of 10, 2 and 2 points, drawn as strips of 2n - 2 triangles.
  rail->m_pFork->ForkWith(1);  // right and straight
  // Fade(2) is 0.5, so the 0.5 grey draws at 0.25. Camera 3 scales its echo to 0.4 of that, 0.1.
  effect.m_fTime[1] = 2.0f;    // half faded in
  effect.m_iSelection[1] = 3;
  ASSERT_EQ(effect.Render(1, &device, 0.0f, 0.1f), 0);

  // The first three draws are the network and the next three its echo, in the same rail order.
  ASSERT_EQ(device.drawn.size(), 6u) << "no head-up line on the preview";
  const int points[3] = {10, 2, 2};  // the finished rail, then its fork's right and straight rails
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < 3; ++i) {
      const auto& d = device.drawn[3 * pass + i];
      EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
      EXPECT_FALSE(d.indexed);
      EXPECT_EQ(d.primitives, static_cast<UINT>(2 * points[i] - 2)) << pass << " " << i;
      EXPECT_EQ(d.vertexShader, 77u);
      // Every rail draws additively with depth and culling off, its texture modulated by the
      // colour.
      EXPECT_EQ(d.render.at(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
      EXPECT_EQ(d.render.at(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
      EXPECT_EQ(d.render.at(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
      EXPECT_EQ(d.render.at(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
      EXPECT_EQ(d.stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_MODULATE));
      // half faded in; the echo of "前方 + Dark Rail" at 0.4 of that
      const float share = pass == 0 ? 0.25f : 0.1f;
      EXPECT_FLOAT_EQ(d.color[0], share) << pass;
      EXPECT_FLOAT_EQ(d.color[3], 0.0f) << "an alpha of 0 does not hide the additive rails";
    }
  // the first rail's ribbon: one unit wide across x along its ten points, facing up
  const CDX8w52PrimObjectVertex* v = on.Vertices(device.drawn[0].first);
  for (int i = 0; i < 10; ++i) {
    const D3DXVECTOR3& p = rail->m_vPoints[i];
    EXPECT_FLOAT_EQ(v[2 * i].p.x, p.x - 0.5f);
    EXPECT_FLOAT_EQ(v[2 * i + 1].p.x, p.x + 0.5f);
    EXPECT_FLOAT_EQ(v[2 * i + 1].p.z, p.z);
    EXPECT_EQ(v[2 * i].tu, 0.0f);
    EXPECT_EQ(v[2 * i + 1].tu, 1.0f);
    EXPECT_EQ(v[2 * i].n, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
  }
  // the echo is the same network moved by the viewpoint's translation
  D3DXMATRIXA16 move, wvp;
  // Render was called at time 0, so camera 3's echo move is (0, 0.5, 0), combined with the same
  // view and projection.
  D3DXMatrixTranslation(&move, 10.0f * std::sin(0.0f), 0.5f, 20.0f * std::sin(0.0f));
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, move, effect.m_matView, effect.m_matProjection);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(device.drawn[3].wvp[k], (&wvp._11)[k], 1e-4f) << k;
  // left behind: culling counter-clockwise, blending off, depth on
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
}

TEST(HeadUpText, QuadIsAsWideAsTheTextAndCoversItsShareOfTheTexture) {
  CDX8AdvancedFont font("Arial", 16);
  headup::Quad quad;
  // Before any text is measured, QuadOf reports failure and leaves nothing to draw.
  EXPECT_FALSE(headup::QuadOf(font, quad)) << "no text measured yet";
  font.m_TextSize.cx = 116;
  font.m_TextSize.cy = 16;
  font.m_fUsedWidth = 116.0f / 256.0f;
  ASSERT_TRUE(headup::QuadOf(font, quad));
  // 116 pixels of text, 16 high, give a quad 116 / 16 = 7.25 wide. u runs to the used share of the
  // texture, 116 / 256 = 0.453125.
  EXPECT_FLOAT_EQ(quad.width, 7.25f);
  EXPECT_FLOAT_EQ(quad.umax, 0.453125f);
  EXPECT_FLOAT_EQ(quad.vmax, 1.0f);
  // After switching to size 8 with the same measured text, v reaches only 0.5.
  font.SetFont("Arial", 8);
  ASSERT_TRUE(headup::QuadOf(font, quad));
  EXPECT_FLOAT_EQ(quad.vmax, 0.5f);
}

TEST(HeadUpText, NothingIsDrawnWithoutAFontOrBuffers) {
  CRailEffect effect;
  // Draw fails with E_FAIL when given no font.
  EXPECT_EQ(headup::Draw(nullptr, headup::TargetOf(effect), D3DXVECTOR3(0, 0, 0), "X"), E_FAIL);
  const headup::Target target = headup::TargetOf(effect);
  // An effect without a device has no font, yet its target still points at the effect's
  // projection.
  EXPECT_EQ(target.font, nullptr);
  EXPECT_EQ(target.projection, &effect.m_matProjection);
}

}  // namespace
