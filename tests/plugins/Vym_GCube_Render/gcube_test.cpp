// The GCube layer: its values and string table, the axis turns, the beat, the turn with the
// sound, the afterimages and the head-up line, driven without an engine or on a recording device.
#include <cmath>
#include <string>

#include "DX8Shader.h"
#include "GCubeEffect.h"
#include "QelParameter.h"
#include "Qel_ColorValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_GCube_Render.h"
#include "drawing_device.h"
#include "library_layer.h"
#include "win/crt.h"
#include "win/resource.h"

namespace {

// A cube made by the layer's library, with its values registered.
class GCubeLayer : public layertest::LibraryLayer<CVym_GCube_Render> {
 protected:
  GCubeLayer() : LibraryLayer("Vym_GCube_Render") {}
};

// The Action group holds exactly two values, brightness at index 0 with variable type 1 and the
// afterimage colour at index 1 with type 3. Each must be the very object the layer keeps as a
// member, and the defaults are checked on both positions, 0 and 1.
TEST_F(GCubeLayer, ValuesStringTableAndSoundIndicator) {
  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 2);
  EXPECT_STREQ(action->GetVariable(0)->GetPropertyName(), "明るさ");
  EXPECT_EQ(action->GetVariable(0)->GetVariableType(), 1);
  EXPECT_EQ(action->GetVariable(0), layer->m_pBrightness);
  EXPECT_STREQ(action->GetVariable(1)->GetPropertyName(), "残像の色");
  EXPECT_EQ(action->GetVariable(1)->GetVariableType(), 3);
  EXPECT_EQ(action->GetVariable(1), layer->m_pAfterimageColor);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 0.5f);
    // The default colour is white with alpha 0.
    EXPECT_EQ(layer->m_pAfterimageColor->GetColor(pos), D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
  }
  ExpectTextureMedium(layer->m_pTexture);
  EXPECT_EQ(layer->GetActionStatus(), 2);

  // The string IDs are checked against the DLL's RT_STRING resources; ID 3 is not among them.
  const struct {
    UINT id;
    const char* text;
  } strings[] = {{1, "ﾀｲﾌﾟ"}, {2, "ｷｭｰﾌﾞ回転"}, {4, "ﾃｷｽﾄｽﾞｰﾑ"}};
  for (const auto& row : strings) {
    const win::ResourceData entry = win::FindResourceData("Vym_GCube_Render.dll", "RT_STRING", row.id);
    ASSERT_TRUE(entry) << row.id;
    // The text is built from entry.size bytes, so the resource must match these bytes exactly,
    // with no terminator counted.
    EXPECT_EQ(std::string(static_cast<const char*>(entry.data), entry.size), row.text);
  }
}

// One frame on pos 1 with elapsed 0.1 copies that position's values into the effect's pos-1 slots
// and consumes the texture change flag. Pos 0's clock must stay at zero.
TEST_F(GCubeLayer, FrameCopiesBrightnessColourAndClearsTheSlotChange) {
  layer->m_pBrightness->SetValue(1, 0.8f);
  layer->m_pAfterimageColor->SetColor(1, D3DXCOLOR(0.2f, 0.4f, 0.6f, 1.0f));
  layer->m_pTexture->SetData(1, 4);
  // This precondition makes the later IsChange(1) == false prove that the frame cleared the flag.
  ASSERT_TRUE(layer->m_pTexture->IsChange(1));
  Frames(1, 1, 0.1f);
  CGCubeEffect* effect = layer->m_pEffect;
  EXPECT_EQ(effect->m_fPair[1][0], 0.8f);
  EXPECT_EQ(effect->m_Color[1], D3DXCOLOR(0.2f, 0.4f, 0.6f, 1.0f));
  EXPECT_FALSE(layer->m_pTexture->IsChange(1));
  EXPECT_EQ(effect->m_pTexture[1], nullptr) << "no engine, no texture";
  EXPECT_NEAR(effect->m_fTime[1], 0.1f, 1e-6f);
  EXPECT_EQ(effect->m_fTime[0], 0.0f);
}

// Both positions start with the camera at z = -10 looking at the origin, on axis 0 with no turn,
// at tempo 120.
TEST(GCubeEffect, NewEffectFacesTheCubeHeadOn) {
  CGCubeEffect effect;
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(effect.m_vEye[pos], D3DXVECTOR3(0.0f, 0.0f, -10.0f));
    EXPECT_EQ(effect.m_vLookAt[pos], D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(effect.m_byAxis[pos], 0);
    EXPECT_EQ(effect.m_fAngle[pos], 0.0f);
  }
  EXPECT_EQ(effect.m_fTempo, 120.0f);
}

// The axis index pairs up as 0/1 about Y, 2/3 about X and 4/5 about Z, with even indices turning
// by +a and odd ones by -a.
TEST(GCubeEffect, AxisRotationTurnsAboutEachAxisEitherWay) {
  const float a = 0.7f;
  D3DXMATRIXA16 want[6];
  D3DXMatrixRotationY(&want[0], a);
  D3DXMatrixRotationY(&want[1], -a);
  D3DXMatrixRotationX(&want[2], a);
  D3DXMatrixRotationX(&want[3], -a);
  D3DXMatrixRotationZ(&want[4], a);
  D3DXMatrixRotationZ(&want[5], -a);
  for (BYTE axis = 0; axis < 6; ++axis) {
    const D3DXMATRIXA16 got = CGCubeEffect::AxisRotation(axis, a);
    // The 16 floats are compared through &_11, because a D3DX matrix stores its elements
    // contiguously from _11 to _44.
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ((&got._11)[k], (&want[axis]._11)[k]) << int(axis) << " " << k;
  }
}

// Both indices of an axis pair give the same label and the same screen position. The value 0.5 x
// 999 = 499.5 prints with one decimal.
TEST(GCubeEffect, HeadUpLineNamesTheAxisWhereItStands) {
  const struct {
    BYTE axis;
    const char* text;
    D3DXVECTOR3 at;
  } rows[] = {
      {0, "ROTATION-Y: 499.5", {-12, -1, 10}}, {1, "ROTATION-Y: 499.5", {-12, -1, 10}},
      {2, "ROTATION-X: 499.5", {-6, -8, 10}},  {3, "ROTATION-X: 499.5", {-6, -8, 10}},
      {4, "ROTATION-Z: 499.5", {8, 8, 10}},    {5, "ROTATION-Z: 499.5", {8, 8, 10}},
  };
  for (const auto& row : rows) {
    D3DXVECTOR3 at;
    EXPECT_EQ(CGCubeEffect::HeadUpLine(row.axis, 0.5f * 999.0f, at), row.text);
    EXPECT_EQ(at, row.at) << int(row.axis);
  }
  D3DXVECTOR3 at;
  EXPECT_EQ(CGCubeEffect::HeadUpLine(0, 3.0f, at), "ROTATION-Y: 003.0") << "five wide, zero-padded";
}

// The effect on a recording device with buffers of the engine's size, brightness 0.5.
class GCubeOnDevice : public testing::Test {
 protected:
  // The shader handle 55 in slot 1 lets the cube's draw record be matched by its vertex shader.
  // Brightness 0.5 and colour (1, 0.5, 0.25, 1) are set on both positions.
  void SetUp() override {
    effect.m_dwShader[1] = 55;
    for (int pos = 0; pos < 2; ++pos) {
      effect.m_fPair[pos][0] = 0.5f;
      effect.m_Color[pos] = D3DXCOLOR(1.0f, 0.5f, 0.25f, 1.0f);
    }
  }
  // A frame of pos at the sound level (0..1).
  void Frame(int pos, float level, float elapsed = 0.05f) {
    // The record is cleared first, so drawn indices and counts refer to this frame alone. The
    // level is set before FrameMove, where it drives the turn checked below.
    device().drawn.clear();
    effect.m_fSoundLevel = level;
    effect.FrameMove(pos, &device(), 0.0f, elapsed);
    ASSERT_EQ(effect.Render(pos, &device(), 0.0f, elapsed), 0);
  }
  railtest::DrawingDevice& device() { return on.device; }

  CGCubeEffect effect;
  railtest::EffectOnDevice on{effect};
};

TEST_F(GCubeOnDevice, SolidCubeThenAfterimagesFadingAlongTheTurn) {
  effect.m_pTexture[0] = reinterpret_cast<IDirect3DTexture8*>(&effect);  // only compared
  Frame(0, 1.0f);
  // the textured cube, then 40 outlines on the output
  ASSERT_EQ(device().drawn.size(), 41u);
  const auto& cube = device().drawn[0];
  EXPECT_EQ(cube.type, D3DPT_TRIANGLELIST);
  // 12 triangles are the 6 faces at two triangles each.
  EXPECT_EQ(cube.primitives, 12u);
  EXPECT_EQ(cube.vertexShader, 55u);
  EXPECT_EQ(cube.texture, reinterpret_cast<IDirect3DBaseTexture8*>(&effect));
  EXPECT_EQ(cube.stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_MODULATE));
  // All four components equal the brightness of 0.5, which modulates the texture.
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(cube.color[k], 0.5f);
  // its 24 vertices: the toolkit cube of half extents 1
  const CDX8w52PrimObjectVertex* v = on.Vertices(cube.baseVertex);
  // Every vertex of a cube with half extents 1 is a corner where |x| + |y| + |z| = 3. There are 24
  // because each face has its own 4.
  for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(std::fabs(v[i].p.z) + std::fabs(v[i].p.x) + std::fabs(v[i].p.y), 3.0f);

  // the turn: elapsed x level x 6
  EXPECT_NEAR(effect.m_fAngle[0], 0.05f * 1.0f * 6.0f, 1e-6f);
  for (int i = 0; i < 40; ++i) {
    const auto& line = device().drawn[1 + i];
    EXPECT_EQ(line.type, D3DPT_LINELIST);
    EXPECT_EQ(line.primitives, 16u);
    EXPECT_EQ(line.texture, nullptr);
    // ONE/ONE blending adds each outline's light to what is already drawn instead of covering it.
    EXPECT_EQ(line.render.at(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(line.render.at(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(line.render.at(D3DRS_EDGEANTIALIAS), static_cast<DWORD>(TRUE));
    EXPECT_EQ(line.stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_SELECTARG2));
    const float f = 1.0f - static_cast<float>(i) / 40.0f;
    // The colour is f x brightness x the colour's channel: red 1, green 0.5, alpha 1. Blue is not
    // checked.
    EXPECT_NEAR(line.color[0], f * 0.5f, 1e-6f) << i;
    EXPECT_NEAR(line.color[1], 0.5f * f * 0.5f, 1e-6f) << i;
    EXPECT_NEAR(line.color[3], f * 0.5f, 1e-6f) << i;
    // each 0.02 further back along the turn (the step is min(0.1 x level, 0.02))
    D3DXMATRIXA16 wvp;
    // At level 1, 0.1 x level = 0.1 exceeds 0.02, so the step is 0.02, and the last outline (i =
    // 39) sits 0.8 behind the cube's angle.
    CDX8Shader::Make_WORLDVIEWPROJ(wvp, CGCubeEffect::AxisRotation(0, effect.m_fAngle[0] - 0.02f * (i + 1)),
                                   effect.m_matView, effect.m_matProjection);
    for (int k = 0; k < 16; ++k) ASSERT_NEAR(line.wvp[k], (&wvp._11)[k], 1e-4f) << i << " " << k;
  }
  // Edge antialiasing is turned back off once the outlines are drawn.
  EXPECT_EQ(device().Render(D3DRS_EDGEANTIALIAS), static_cast<DWORD>(FALSE));
  // the wire cube swells with the level: half extent 1 + 0.6 at full sound
  const CDX8w52PrimObjectVertex* corners = on.Vertices(device().drawn[1].baseVertex);
  // The first 8 vertices of the first outline are checked: at level 1 each has |x| = 1 + 0.6 =
  // 1.6.
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(std::fabs(corners[i].p.x), 1.6f) << i;
}

// Pos 1 draws 10 outlines against the 40 of pos 0, at the same level.
TEST_F(GCubeOnDevice, PreviewDrawsTenAfterimagesAndSilenceNone) {
  Frame(1, 1.0f);
  EXPECT_EQ(device().Count(D3DPT_LINELIST), 10);
  EXPECT_EQ(device().Count(D3DPT_TRIANGLELIST), 1);

  // silence: the follower decays below 0.01, the cube stops and no afterimages are drawn
  for (int i = 0; i < 50; ++i) Frame(1, 0.0f);
  ASSERT_LT(effect.m_fLevel[1], CGCubeEffect::kSilence);
  const float angle = effect.m_fAngle[1];
  Frame(1, 0.0f);
  EXPECT_EQ(device().Count(D3DPT_LINELIST), 0);
  EXPECT_EQ(device().Count(D3DPT_TRIANGLELIST), 1) << "the cube itself stays";
  // The bound is the turn one 0.05 s frame would give at the silence threshold level.
  EXPECT_LT(effect.m_fAngle[1] - angle, CGCubeEffect::kSilence * 6.0f * 0.05f) << "all but still";
}

// The first 0.3 s frame leaves the clock short of the 0.5 s beat. Axis and target x are then
// zeroed, so a pick made at the beat shows as a change.
TEST_F(GCubeOnDevice, BeatPicksAxisAndTargetAndKeepsTheAngle) {
  Frame(0, 1.0f, 0.3f);
  effect.m_byAxis[0] = 0;
  effect.m_vLookAt[0].x = 0.0f;
  const float angle = effect.m_fAngle[0];
  for (unsigned seed : {1u, 7u, 99u}) {
    win::srand(seed);
    // The test draws the same two rand values the effect will draw: the axis is rand() % 6, and
    // the target x is rand() scaled from 0..32767 into -1..1. Reseeding makes the effect repeat
    // this sequence.
    const int axis = win::rand() % 6;
    const float x = (static_cast<float>(win::rand()) / 32767.0f - 0.5f) * 2.0f;
    win::srand(seed);
    effect.m_fTime[0] = 0.45f;
    Frame(0, 0.0f, 0.1f);  // 0.55 s > 60 / 120: a beat, even in silence
    EXPECT_EQ(effect.m_fTime[0], 0.0f);
    EXPECT_EQ(effect.m_byAxis[0], axis) << seed;
    EXPECT_FLOAT_EQ(effect.m_vLookAt[0].x, x) << seed;
    EXPECT_GE(effect.m_fAngle[0], angle) << "the angle goes on about the new axis";
  }
  // before the beat nothing is picked
  effect.m_fTime[0] = 0.0f;
  const BYTE axis = effect.m_byAxis[0];
  const float x = effect.m_vLookAt[0].x;
  // Elapsed 0.2 from a zeroed clock stays below the 0.5 s beat, so the clock only accumulates.
  Frame(0, 0.0f, 0.2f);
  EXPECT_EQ(effect.m_byAxis[0], axis);
  EXPECT_EQ(effect.m_vLookAt[0].x, x);
  EXPECT_NEAR(effect.m_fTime[0], 0.2f, 1e-6f);
  // the camera stands at (0, 0, -15) looking at the target
  EXPECT_EQ(effect.m_vEye[0], D3DXVECTOR3(0.0f, 0.0f, -15.0f));
}

// Making every vertex-buffer lock fail leaves nothing drawn, yet FrameMove still advances the
// angle, and neither buffer offset moves.
TEST_F(GCubeOnDevice, NoRoomInTheBuffersDrawsNothingAndTheTurnGoesOn) {
  static_cast<testsupport::FakeVB*>(on.vb->m_pVB)->failLocks = true;
  Frame(0, 1.0f);
  EXPECT_TRUE(device().drawn.empty());
  EXPECT_GT(effect.m_fAngle[0], 0.0f);
  EXPECT_EQ(effect.m_dwVBOffset, 0u);
  EXPECT_EQ(effect.m_dwIBOffset, 0u);
}

}  // namespace
