// The GWire layer: its values as the operator sees them, and its three figures drawn on a
// recording device: the grid of wire cubes with its beat camera, the line art and the chords.
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "DX8Shader.h"
#include "GWireEffect.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Vym_GWire_Render.h"
#include "drawing_device.h"
#include "library_layer.h"
#include "win/crt.h"

namespace {

using railtest::DrawingDevice;
using railtest::EffectOnDevice;

// ---- the layer, made by its library

class GWireLayer : public layertest::LibraryLayer<CVym_GWire_Render> {
 protected:
  // The base loads the layer from the library of this name; SetUp reads the effect only when a
  // layer came out, so a failed load leaves effect null instead of failing inside SetUp.
  GWireLayer() : LibraryLayer("Vym_GWire_Render") {}
  void SetUp() override {
    LibraryLayer::SetUp();
    // The layer owns its effect; the tests below read and set the effect's per-position arrays
    // through this pointer.
    if (layer) effect = layer->m_pEffect;
  }
  CGWireEffect* effect = nullptr;
};

TEST_F(GWireLayer, ValuesOfTheActionGroup) {
  // Only the first 16 characters are compared, exactly the length of the prefix, so any name may
  // follow it.
  EXPECT_EQ(std::strncmp(lib.autherComment(), "GWire Render By ", 16), 0) << lib.autherComment();
  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  // The loop below reads variables 0 to 2, so the count is asserted first rather than merely
  // expected.
  ASSERT_EQ(action->GetValueNum(), 3);
  struct Row {
    const char* name;
    BYTE kind;
    const CQelValueBase* member;
  };
  // Each row pairs the shown name, the variable type code and the layer member the group must hand
  // out, in group order: type, brightness, colour.
  const Row rows[] = {{"タイプ", 2, layer->m_pType}, {"明るさ", 1, layer->m_pBrightness}, {"色", 3, layer->m_pColor}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(action->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(action->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
    EXPECT_EQ(action->GetVariable(i), rows[i].member) << rows[i].name;
  }
  ASSERT_EQ(layer->m_pType->GetCandidacyCount(), 3);
  EXPECT_STREQ(layer->m_pType->GetCandidacy(0), "格子多数");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(1), "ラインアート");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(2), "内分ラインアート");
  EXPECT_FALSE(layer->m_pType->m_bBooleanType);
  // Positions 0 and 1 start alike: the first type, brightness 0.5, and white whose alpha is 0.
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pType->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 0.5f);
    EXPECT_TRUE(layer->m_pColor->GetColor(pos) == D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f));
  }
  // no texture medium; the layer lights the sound indicator
  EXPECT_EQ(layer->QueryParameter("COMMONTEXTURE"), nullptr);
  EXPECT_EQ(layer->GetActionStatus(), 2);
  // With no font, the grid draws no head-up text; ExpectCubeGrid relies on this when it expects a
  // single draw.
  EXPECT_EQ(layer->m_pFont, nullptr);
}

TEST_F(GWireLayer, FrameCopiesTheValuesOfItsPosAndRunsTheBeatClock) {
  layer->m_pBrightness->SetValue(1, 0.75f);
  layer->m_pColor->SetColor(1, D3DXCOLOR(0.2f, 0.4f, 0.6f, 0.8f));
  layer->m_pType->SetValue(1, 2);
  // One frame on pos 1 of 0.125 s; the values set above reach only the effect's slot 1, and mode 2
  // keeps no beat, so the clock simply adds the elapsed time.
  Frames(1, 1, 0.125f);
  EXPECT_EQ(effect->m_fBrightness[1], 0.75f);
  EXPECT_TRUE(effect->m_WireColor[1] == D3DXCOLOR(0.2f, 0.4f, 0.6f, 0.8f));
  EXPECT_EQ(effect->m_byMode[1], 2);
  EXPECT_EQ(effect->m_fTime[1], 0.125f);
  EXPECT_EQ(effect->m_byMode[0], 0);  // pos 0 untouched
  EXPECT_EQ(effect->m_fBrightness[0], 0.0f);
  EXPECT_EQ(effect->m_fTime[0], 0.0f);

  // without an engine the tempo reads 0 and the grid beats at 120's pace, even with no picture
  layer->m_pType->SetValue(1, 0);
  Frames(1, 3, 0.125f);
  // The clock carried 0.125 s from the frame above; three more frames make 0.125 + 3 × 0.125 =
  // 0.5, exactly one beat at tempo 120 (60 / 120 s), and reaching it does not fire the beat.
  EXPECT_EQ(effect->m_fTime[1], 0.5f) << "a beat is passed, not reached";
  Frames(1, 1, 0.125f);
  // Another 0.125 s would make 0.625, past the beat, so the clock restarts at 0 instead.
  EXPECT_EQ(effect->m_fTime[1], 0.0f) << "past 0.5 s the beat restarted the clock";
  Frames(1, 1, 0.125f);
  // After the restart the clock counts on from zero as usual.
  EXPECT_EQ(effect->m_fTime[1], 0.125f);
}

// ---- the effect's rules

TEST(GWireEffect, NewEffectLooksAtTheOriginFromTenInFront) {
  CGWireEffect effect;
  // A new effect assumes tempo 120 until it is told otherwise.
  EXPECT_EQ(effect.m_fTempo, 120.0f);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_TRUE(effect.m_vEye[pos] == D3DXVECTOR3(0.0f, 0.0f, -10.0f));
    EXPECT_TRUE(effect.m_vLookAt[pos] == D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(effect.m_byMode[pos], 0);
  }
  // Reset of one pos leaves the other as it was
  effect.m_vEye[0] = effect.m_vEye[1] = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
  effect.m_fSpare[0] = effect.m_fSpare[1] = 4.0f;
  effect.m_fTime[0] = effect.m_fTime[1] = 5.0f;
  // Reset takes a position index and restores that slot's eye, spare value and clock only.
  effect.Reset(1);
  EXPECT_TRUE(effect.m_vEye[1] == D3DXVECTOR3(0.0f, 0.0f, -10.0f));
  EXPECT_EQ(effect.m_fSpare[1], 0.0f);
  EXPECT_EQ(effect.m_fTime[1], 0.0f);
  EXPECT_TRUE(effect.m_vEye[0] == D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(effect.m_fSpare[0], 4.0f);
  EXPECT_EQ(effect.m_fTime[0], 5.0f);

  // a device restore sets the view from (0, 0, -10)
  EXPECT_EQ(effect.RestoreDeviceObjects(nullptr), 0);
  D3DXMATRIXA16 view;
  const D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f), origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  // Eye 10 units along −z in a left-handed system, looking at the origin with y up.
  D3DXMatrixLookAtLH(&view, &eye, &origin, &up);
  // i / 4 and i % 4 walk the 4 × 4 matrix row by row.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(effect.m_matView.m[i / 4][i % 4], view.m[i / 4][i % 4]) << i;
}

TEST(GWireEffect, FrameMoveLensFollowsTheOutputAspect) {
  // The vertical field is π/6, so _22 is 1/tan(π/12) ≈ 3.732, and _11 divides it by the aspect: ≈
  // 2.799 at 4/3, 1.866 at 2.
  const float cot = 1.0f / std::tan(D3DX_PI / 12.0f);
  for (float aspect : {4.0f / 3.0f, 2.0f, 1.0f}) {
    CGWireEffect effect;
    effect.m_fAspect = aspect;
    effect.m_fSoundLevel = 0.5f;
    // FrameMove builds the projection from m_fAspect even with no device.
    ASSERT_EQ(effect.FrameMove(1, nullptr, 0.0f, 0.1f), 0);
    EXPECT_NEAR(effect.m_matProjection._22, cot, 1e-4f);
    EXPECT_NEAR(effect.m_matProjection._11, cot / aspect, 1e-4f) << aspect;
    // For a left-handed perspective _33 is far / (far − near), so 1000 / 999.9 fixes near at 0.1
    // and far at 1000.
    EXPECT_NEAR(effect.m_matProjection._33, 1000.0f / 999.9f, 1e-5f) << "far plane 1000";
    // the base's clock and follower
    EXPECT_NEAR(effect.m_fTime[1], 0.1f, 1e-7f);
    // On the first frame the level takes the sound level of 0.5 at once.
    EXPECT_EQ(effect.m_fLevel[1], 0.5f);
    // The frame ran on pos 1, so the clock of pos 0 stays at 0.
    EXPECT_EQ(effect.m_fTime[0], 0.0f);
  }
}

TEST(GWireEffect, GridCameraTableOfTheBeat) {
  const float t = 0.7f, s = std::sin(t);
  const D3DXVECTOR3 eyes[4] = {{10.0f * s, 6.0f, -12.0f},
                               {0.0f, 10.0f * s, 3.0f},
                               {13.0f * s, 10.0f * s, -12.0f},
                               {8.0f * std::cos(t), 5.0f, 10.0f * s}};
  // GridEye is a static function of a pick from 0 to 3 and the time; each pick is one row of the
  // table above.
  for (int pick = 0; pick < 4; ++pick) {
    const D3DXVECTOR3 eye = CGWireEffect::GridEye(pick, t);
    EXPECT_NEAR(eye.x, eyes[pick].x, 1e-5f) << pick;
    EXPECT_NEAR(eye.y, eyes[pick].y, 1e-5f) << pick;
    EXPECT_NEAR(eye.z, eyes[pick].z, 1e-5f) << pick;
  }
}

TEST(GWireEffect, HeadUpLinesOfTheGrid) {
  float spectrum[512] = {};
  spectrum[96] = 0.1f;
  spectrum[224] = 0.02f;
  spectrum[320] = 0.5f;
  spectrum[384] = 0.9f;  // not printed
  char text[128];
  CGWireEffect::FormatComponents(text, sizeof text, spectrum);
  // Bins 96, 224 and 320 are printed, each times 999 in a five-wide field with one decimal: 0.1
  // gives 099.9, 0.02 gives 19.98 rounded to 020.0, 0.5 gives 499.5.
  EXPECT_STREQ(text, "Component 099.9 020.0 499.5 ");
  CGWireEffect::FormatComponents(text, sizeof text, nullptr);
  // A null spectrum prints three zero fields instead of being read.
  EXPECT_STREQ(text, "Component 000.0 000.0 000.0 ") << "no spectrum yet";
  const struct {
    float level;
    const char* text;
  } levels[] = {{0.0f, "Sound Level: 0000.0"}, {0.5f, "Sound Level: 4999.5"}, {1.0f, "Sound Level: 9999.0"}};
  for (const auto& row : levels) {
    CGWireEffect::FormatSoundLevel(text, sizeof text, row.level);
    EXPECT_STREQ(text, row.text);
  }
  // a spectrum far out of range is cut to the line, not written past it
  spectrum[96] = 1e30f;
  char small[24];
  // The buffer is filled with 'x' first, so only the formatter's own terminator can end the
  // string.
  std::memset(small, 'x', sizeof small);
  CGWireEffect::FormatComponents(small, sizeof small, spectrum);
  // 1e30 × 999 would print as a field of dozens of digits; the line is cut to 23 characters plus
  // the terminator.
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

// ---- the figures on a recording device

constexpr DWORD kShader = 77;

// An effect on the recording device with the shader of the second slot, a colour whose alpha is
// 0 (the default's) and the brightness 0.5.
struct Figure {
  Figure() : on(effect) {
    // Every draw must use handle 77 (see ExpectFigureStates), so it is put in the shader slot that
    // all three figures select.
    effect.m_dwShader[1] = kShader;
    for (int pos = 0; pos < 2; ++pos) {
      // At brightness 0.5 this colour becomes 0.45, 0.225 and 0.9 after the 1.8 factor, values
      // distinct enough to show a wrong channel.
      effect.m_WireColor[pos] = D3DXCOLOR(0.5f, 0.25f, 1.0f, 0.0f);
      effect.m_fBrightness[pos] = 0.5f;
    }
  }
  void Frame(int pos, float time, float elapsed) {
    // FrameMove runs first so Render sees this frame's clock, level and projection, in the order a
    // frame on the engine takes.
    effect.FrameMove(pos, &on.device, time, elapsed);
    effect.Render(pos, &on.device, time, elapsed);
  }
  DrawingDevice& Device() { return on.device; }

  // Declared before `on`, which is built from it; members are made in declaration order, so the
  // effect exists when `on` takes it.
  CGWireEffect effect;
  EffectOnDevice on;
};

// Every figure is drawn flat in 1.8 x brightness x colour, opaque whatever the colour's alpha,
// with edge antialiasing, and leaves culling and depth as the next layer expects them.
void ExpectFigureStates(const DrawingDevice& device) {
  ASSERT_FALSE(device.drawn.empty());
  for (const DrawingDevice::Draw& d : device.drawn) {
    EXPECT_EQ(d.vertexShader, kShader);
    // SELECTARG2 with DIFFUSE passes the vertex colour straight through, so no texture reaches a
    // figure.
    EXPECT_EQ(d.stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_SELECTARG2));
    EXPECT_EQ(d.stage.at({0, D3DTSS_COLORARG2}), static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(d.render.at(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(d.render.at(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(d.render.at(D3DRS_ZWRITEENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(d.render.at(D3DRS_EDGEANTIALIAS), static_cast<DWORD>(TRUE));
    // 1.8 × brightness 0.5 = 0.9 per channel: 0.5 → 0.45, 0.25 → 0.225, 1.0 → 0.9.
    EXPECT_FLOAT_EQ(d.color[0], 0.45f);
    EXPECT_FLOAT_EQ(d.color[1], 0.225f);
    EXPECT_FLOAT_EQ(d.color[2], 0.9f);
    // Alpha is 1 although the colour's alpha is 0.
    EXPECT_EQ(d.color[3], 1.0f);
  }
  EXPECT_EQ(device.pixelShader, 0u);
  // After the figure, antialiasing is off again and culling and depth are back to CCW and on.
  EXPECT_EQ(device.Render(D3DRS_EDGEANTIALIAS), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
}

void ExpectMatrixNear(const float* got, const D3DXMATRIXA16& want, const std::string& what) {
  // `got` is a 16-float array read in the same row-major order as the matrix.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want.m[i / 4][i % 4], 1e-4f) << what << " element " << i;
}

// The grid's one draw: side x side wire cubes of half size 1 in one line list, cube k at
// `place(k)`, all under the camera's transform alone.
void ExpectCubeGrid(Figure& f, int side, const std::function<D3DXVECTOR3(int)>& place) {
  const DrawingDevice& device = f.Device();
  ExpectFigureStates(device);
  ASSERT_EQ(device.drawn.size(), 1u) << "one draw for the whole grid; no head-up lines without a font";
  const DrawingDevice::Draw& draw = device.drawn[0];
  const CGWireEffect& e = f.effect;
  const int cubes = side * side;
  EXPECT_EQ(draw.type, D3DPT_LINELIST);
  ASSERT_TRUE(draw.indexed);
  // The indexed draw starts at the effect's offset in the index buffer.
  EXPECT_EQ(draw.first, e.m_dwIBOffset);
  ASSERT_EQ(draw.primitives, 16u * cubes) << "16 lines a cube";
  // The base vertex is the vertex-buffer byte offset over the 32-byte vertex size.
  EXPECT_EQ(draw.baseVertex, e.m_dwVBOffset / 32);
  D3DXMATRIXA16 identity, wvp;
  D3DXMatrixIdentity(&identity);
  // The world is the identity: cubes are placed by their vertex positions, not by a transform.
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, identity, e.m_matView, e.m_matProjection);
  ExpectMatrixNear(draw.wvp, wvp, "the camera alone");

  const CDX8w52PrimObjectVertex* v = f.on.Vertices(draw.baseVertex);
  const WORD* indices = f.on.Indices(draw.first);
  for (int k = 0; k < cubes; ++k) {
    const D3DXVECTOR3 at = place(k);
    for (int i = 0; i < 8; ++i) {
      // Each of a cube's 8 corners lies ±1 from `place(k)` on every axis.
      const D3DXVECTOR3 corner = v[8 * k + i].p - at;
      EXPECT_NEAR(std::fabs(corner.x), 1.0f, 1e-4f) << "cube " << k;
      EXPECT_NEAR(std::fabs(corner.y), 1.0f, 1e-4f) << "cube " << k;
      EXPECT_NEAR(std::fabs(corner.z), 1.0f, 1e-4f) << "cube " << k;
    }
    // each cube's lines join its own corners, in the first cube's pattern
    for (int i = 0; i < 32; ++i) EXPECT_EQ(indices[32 * k + i], indices[i] + 8 * k) << "cube " << k;
  }
  // The first cube's 32 indices stay among its own 8 vertices, so with the offset check above no
  // line reaches into another cube.
  for (int i = 0; i < 32; ++i) EXPECT_LT(indices[i], 8);
}

TEST(GWireGrid, FieldOfWireCubesSpreadAndRippledByTheSound) {
  Figure f;
  CGWireEffect& e = f.effect;
  e.m_fSoundLevel = 0.4f;
  const float time = 1.25f;
  f.Frame(0, time, 0.1f);
  EXPECT_TRUE(e.m_vEye[0] == D3DXVECTOR3(0.0f, 0.0f, -10.0f)) << "no beat yet";
  // row by row away from the viewer, column by column to the right, riding the wave
  const float d = 0.4f * 4.5f, start = -16.0f * 0.5f * d;
  ExpectCubeGrid(f, 16, [&](int k) {
    // k / 16 is the row along z, k % 16 the column along x: cube 17 sits at x = z = −14.4 + 1.8 =
    // −12.6.
    const float z = start + static_cast<float>(k / 16) * d, x = start + static_cast<float>(k % 16) * d;
    // The height is 0.4 · sin(0.2z + 0.4x + 8t) with t = 1.25, so cubes further along x and z ride
    // different phases.
    return D3DXVECTOR3(x, std::sin(z * 0.4f * 0.5f + x * 0.4f + 8.0f * time) * 0.4f, z);
  });
  // Two times 0.1 s apart give two different heights at the same point.
  EXPECT_NE(CGWireEffect::WaveHeight(0.0f, 0.0f, 0.4f, 0.1f), CGWireEffect::WaveHeight(0.0f, 0.0f, 0.4f, 0.2f))
      << "the wave travels with the time";
}

TEST(GWireGrid, SilenceCollapsesTheGridToOnePointAndThePreviewDrawsSixteen) {
  Figure f;
  // With no sound both the spacing and the wave are 0, so every cube sits at the origin; pos 1
  // draws a 4 × 4 grid, 256 lines.
  f.Frame(1, 3.0f, 0.1f);
  ExpectCubeGrid(f, 4, [](int) { return D3DXVECTOR3(0.0f, 0.0f, 0.0f); });
}

TEST(GWireGrid, CameraJumpsToTheTableOnEachBeatOnly) {
  std::set<int> picks;
  // Seeds are tried until all four picks have been seen, at most 39 of them, so no single seed's
  // value is relied on.
  for (unsigned int seed = 1; seed < 40 && picks.size() < 4; ++seed) {
    CGWireEffect effect;
    effect.m_fTempo = 120.0f;
    // four frames of 1/8 s reach the beat's 0.5 s but do not pass it
    for (int frame = 0; frame < 4; ++frame) {
      // A null device still runs the clock and the beat; only drawing needs the device.
      effect.FrameMove(0, nullptr, 0.0f, 0.125f);
      effect.Render(0, nullptr, 0.0f, 0.125f);
    }
    ASSERT_TRUE(effect.m_vEye[0] == D3DXVECTOR3(0.0f, 0.0f, -10.0f));
    ASSERT_EQ(effect.m_fTime[0], 0.5f);
    // The pick is read from the generator, then the same seed is set again so the effect's own
    // draw from it repeats that value; & 3 keeps 0 to 3.
    win::srand(seed);
    const int pick = win::rand() & 3;
    win::srand(seed);
    // Each seed uses its own time so GridEye is checked at a fresh angle.
    const float time = 2.0f + static_cast<float>(seed);
    // The fifth frame takes the clock past 0.5 s, so the beat fires here.
    effect.FrameMove(0, nullptr, time, 0.125f);
    effect.Render(0, nullptr, time, 0.125f);
    // The beat restarts the clock and puts the eye on the table's row for the pick.
    EXPECT_EQ(effect.m_fTime[0], 0.0f);
    const D3DXVECTOR3 want = CGWireEffect::GridEye(pick, time);
    EXPECT_TRUE(effect.m_vEye[0] == want) << "seed " << seed;
    EXPECT_TRUE(effect.m_vEye[1] == D3DXVECTOR3(0.0f, 0.0f, -10.0f)) << "pos 1 keeps its own camera";
    picks.insert(pick);
  }
  // Every row of the table is reached by some seed.
  EXPECT_EQ(picks.size(), 4u);

  // the line figures keep no beat: their clock runs on
  CGWireEffect lines;
  // Line art keeps no beat, unlike the grid.
  lines.m_byMode[0] = CGWireEffect::kLineArt;
  for (int frame = 0; frame < 8; ++frame) {
    lines.FrameMove(0, nullptr, 0.0f, 0.125f);
    lines.Render(0, nullptr, 0.0f, 0.125f);
  }
  // 8 × 0.125 = 1.0 s, counted straight through 0.5 without a restart.
  EXPECT_EQ(lines.m_fTime[0], 1.0f);
}

// One frame of a line figure on pos at time t: one unindexed line list in the figures' states.
const DrawingDevice::Draw* LineFigure(Figure& f, int pos, BYTE mode, float t) {
  f.effect.m_byMode[pos] = mode;
  // ExpectLineFigureTransform builds its lens with aspect 4/3, so a 3 here would show if the
  // figure used the output's aspect.
  f.effect.m_fAspect = 3.0f;  // not used by the line figures
  f.Frame(pos, t, 0.05f);
  const DrawingDevice& device = f.Device();
  ExpectFigureStates(device);
  EXPECT_EQ(device.drawn.size(), 1u);
  // A wrong draw count returns null, so callers ASSERT before they dereference.
  if (device.drawn.size() != 1u) return nullptr;
  EXPECT_EQ(device.drawn[0].type, D3DPT_LINELIST);
  EXPECT_FALSE(device.drawn[0].indexed);
  return &device.drawn[0];
}

// The line figures' transform: their own lens of aspect 4/3, whatever the output's.
void ExpectLineFigureTransform(const DrawingDevice::Draw& draw, const D3DXMATRIXA16& world, const D3DXVECTOR3& eye,
                               const D3DXVECTOR3& at, const char* what) {
  D3DXMATRIXA16 projection, view, wvp;
  // π/6 vertical field, aspect 4/3, near 0.1 and far 500, unlike the grid's far plane of 1000.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
  ExpectMatrixNear(draw.wvp, wvp, what);
}

TEST(GWireLines, LineArtIsFourFansToTheDiagonalSwingingInDepth) {
  for (int pos = 0; pos < 2; ++pos) {
    Figure f;
    const float t = 0.3f;
    const DrawingDevice::Draw* line = LineFigure(f, pos, CGWireEffect::kLineArt, t);
    ASSERT_NE(line, nullptr);
    const DrawingDevice::Draw& draw = *line;
    // The output (pos 0) draws 40 lines per fan, the preview (pos 1) 10, four fans in all.
    const int n = pos == 0 ? 40 : 10;
    EXPECT_EQ(draw.primitives, static_cast<UINT>(4 * n));

    const CDX8w52PrimObjectVertex* v = f.on.Vertices(draw.first);
    const float k = 1.0f / static_cast<float>(n);
    for (int fan = 0; fan < 4; ++fan)
      for (int i = 0; i < n; ++i) {
        const float a = fan % 2 == 0 ? static_cast<float>(i) * k : 1.0f - static_cast<float>(i) * k;
        // The whole line sits at depth sin(0.1i + t), so the fan swings in depth line by line and
        // over time.
        const float w = std::sin(0.1f * static_cast<float>(i) + t);
        // Each fan starts on one edge of the unit square and ends on its diagonal at (a, a, w).
        const D3DXVECTOR3 starts[4] = {{1.0f - a, 0.0f, w}, {1.0f - a, 1.0f, w}, {0.0f, 1.0f - a, w}, {1.0f, 1.0f - a, w}};
        // Two vertices per line, the four fans one after another.
        const CDX8w52PrimObjectVertex* line = v + 2 * (fan * n + i);
        EXPECT_TRUE(line[0].p == starts[fan]) << "fan " << fan << " line " << i;
        EXPECT_TRUE(line[1].p == D3DXVECTOR3(a, a, w)) << "fan " << fan << " line " << i;
        for (int end = 0; end < 2; ++end) {
          EXPECT_TRUE(line[end].n == D3DXVECTOR3(0.0f, 1.0f, 0.0f));
          EXPECT_EQ(line[end].tu, 0.0f);
          EXPECT_EQ(line[end].tv, 0.0f);
        }
      }

    // a circling camera on the square's centre
    const D3DXVECTOR3 eye(std::cos(t), std::sin(t), -2.3f * std::sin(0.76f * t) - 3.0f), at(0.5f, 0.5f, 0.0f);
    EXPECT_TRUE(f.effect.m_vEye[pos] == eye);
    EXPECT_TRUE(f.effect.m_vLookAt[pos] == at);
    D3DXMATRIXA16 identity;
    D3DXMatrixIdentity(&identity);
    // The line art's world is the identity.
    ExpectLineFigureTransform(draw, identity, eye, at, "line art");
  }
}

TEST(GWireLines, ChordsJoinEveryPairOfPointsOnTheCircleOnce) {
  for (int pos = 0; pos < 2; ++pos) {
    Figure f;
    const float t = 1.1f;
    const DrawingDevice::Draw* chords = LineFigure(f, pos, CGWireEffect::kChords, t);
    ASSERT_NE(chords, nullptr);
    const DrawingDevice::Draw& draw = *chords;
    // m points give m(m − 1)/2 chords: 20 points give 190, 5 give 10.
    const int m = pos == 0 ? 20 : 5;
    ASSERT_EQ(draw.primitives, static_cast<UINT>(m * (m - 1) / 2)) << "190 on the output, 10 on the preview";

    // each end is one of the m points, and no pair comes twice
    const CDX8w52PrimObjectVertex* v = f.on.Vertices(draw.first);
    auto point = [m](const D3DXVECTOR3& p) {
      EXPECT_EQ(p.y, 0.0f);
      EXPECT_NEAR(p.x * p.x + p.z * p.z, 1.0f, 1e-5f);
      // atan2(x, z) measures the angle from +z, and negative angles are wrapped into [0, 2π) so it
      // maps to a point index.
      float angle = std::atan2(p.x, p.z);
      if (angle < -1e-4f) angle += 2.0f * D3DX_PI;
      const float index = angle * static_cast<float>(m) / (2.0f * D3DX_PI);
      EXPECT_NEAR(index, std::round(index), 1e-3f);
      // % m folds an index of m, from an angle just under 2π, back to 0.
      return static_cast<int>(std::lround(index)) % m;
    };
    std::set<std::pair<int, int>> pairs;
    for (UINT line = 0; line < draw.primitives; ++line) {
      const int a = point(v[2 * line].p), b = point(v[2 * line + 1].p);
      EXPECT_NE(a, b);
      pairs.insert({std::min(a, b), std::max(a, b)});
    }
    // With the count m(m − 1)/2 asserted above, as many distinct pairs as lines means every pair
    // appears exactly once.
    EXPECT_EQ(pairs.size(), draw.primitives);

    // seen from just off the axis, swinging up and down, the circle turning about y
    const D3DXVECTOR3 eye(0.001f, -2.2f * std::sin(t), 0.0f);
    EXPECT_TRUE(f.effect.m_vEye[pos] == eye);
    D3DXMATRIXA16 world;
    // The circle turns about y by the time in radians.
    D3DXMatrixRotationY(&world, t);
    ExpectLineFigureTransform(draw, world, eye, D3DXVECTOR3(0.0f, 0.0f, 0.0f), "chords");
  }
}

TEST(GWireLines, TypeBeyondTheFiguresDrawsNothing) {
  Figure f;
  // Modes 0 to 2 are the three figures; 3 matches none of them.
  f.effect.m_byMode[0] = 3;
  f.Frame(0, 1.0f, 0.1f);
  EXPECT_TRUE(f.Device().drawn.empty());
  // The cull mode still reads the device's initial value, so not even the shared states were set.
  EXPECT_EQ(f.Device().Render(D3DRS_CULLMODE), 0xDEADBEEFu) << "no state touched";
}

TEST(GWireLines, BuffersTooSmallLeaveEachFigureOutAndNothingLocked) {
  for (BYTE mode : {0, 1, 2}) {
    CGWireEffect effect;
    EffectOnDevice on(effect);
    // 64 bytes hold only two 32-byte vertices, fewer than any figure needs.
    DX8DynamicVB small(&on.device, 0, 64);  // two vertices
    effect.m_pDynamicVB = &small;
    effect.m_byMode[0] = mode;
    // A level of 0.5 keeps the grid from collapsing.
    effect.m_fSoundLevel = 0.5f;
    effect.FrameMove(0, &on.device, 1.0f, 0.1f);
    // Render still returns 0 when it cannot fit a figure.
    EXPECT_EQ(effect.Render(0, &on.device, 1.0f, 0.1f), 0);
    EXPECT_TRUE(on.device.drawn.empty()) << "type " << int(mode);
    EXPECT_FALSE(small.m_bLocked);
    // Neither buffer is left locked after the figure is given up.
    EXPECT_FALSE(on.ib->m_bLocked);
    EXPECT_EQ(on.device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE)) << "depth back on for the next layer";
  }
  // and without any buffers the effect draws nothing but keeps time
  CGWireEffect bare;
  DrawingDevice device;
  bare.FrameMove(0, &device, 0.0f, 0.1f);
  EXPECT_EQ(bare.Render(0, &device, 0.0f, 0.1f), 0);
  EXPECT_TRUE(device.drawn.empty());
  // With no buffers the wire cube cannot be built either.
  EXPECT_FALSE(bare.BuildWireCube(1.0f, 1.0f, 1.0f));
}

}  // namespace
