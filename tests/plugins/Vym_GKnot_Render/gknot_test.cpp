// The GKnot layer: its values as the operator sees them, the beat pulse of the knot, the knot
// each value makes, and its pictures through the engine with and without a texture.
#include <cmath>
#include <cstring>
#include <vector>

#include "DX8w52PrimObj_Knot.h"
#include "GKnotEffect.h"
#include "QelParameter.h"
#include "QelTextureManager.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_GKnot_Render.h"
#include "layer_program.h"
#include "library_layer.h"

namespace {

// A GKnot layer made by its library.
class GKnotLayer : public layertest::LibraryLayer<CVym_GKnot_Render> {
 protected:
  // The fixture loads the layer through the plug-in library of this name; effect is taken from the
  // layer only when the library made one, so it stays null otherwise.
  GKnotLayer() : LibraryLayer("Vym_GKnot_Render") {}
  void SetUp() override {
    LibraryLayer::SetUp();
    // Holds the layer's effect so that tests can read the per-pos state Render copies into it,
    // such as m_fParam, m_byMode and m_fAngle.
    if (layer) effect = layer->m_pEffect;
  }
  CGKnotEffect* effect = nullptr;
};

TEST_F(GKnotLayer, ValuesOfTheActionAndTextureGroups) {
  // Only the first 16 characters, the fixed prefix of the author comment, are compared; whatever
  // follows it is not checked.
  EXPECT_EQ(std::strncmp(lib.autherComment(), "GKnot Render By ", 16), 0) << lib.autherComment();
  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  // Exactly five values are expected, and the table below is matched against GetVariable(0) to
  // GetVariable(4) in that order.
  ASSERT_EQ(action->GetValueNum(), 5);
  struct Row {
    const char* name;
    BYTE kind;
    const CQelValueBase* member;
    float value;
  };
  // Each row gives the property name, the variable type (2 for the list, 1 for a float), the layer
  // member the variable must be, and the default both positions must hold when it is a float.
  const Row rows[] = {{"タイプ", 2, layer->m_pType, 0.0f},
                      {"明るさ", 1, layer->m_pBrightness, 0.5f},
                      {"回転速度", 1, layer->m_pSpeed, 0.5f},
                      {"太さ", 1, layer->m_pThickness, 0.5f},
                      {"位相", 1, layer->m_pWinding, 0.0f}};
  for (int i = 0; i < 5; ++i) {
    const Row& r = rows[i];
    EXPECT_STREQ(action->GetVariable(i)->GetPropertyName(), r.name);
    EXPECT_EQ(action->GetVariable(i)->GetVariableType(), r.kind) << r.name;
    // Pointer equality shows that the parameter group holds the layer's own members.
    EXPECT_EQ(action->GetVariable(i), r.member) << r.name;
    // Only float rows carry a default to check here; the list's default is checked through
    // GetSelectedIndex below.
    if (r.kind != 1) continue;
    for (int pos = 0; pos < 2; ++pos)
      EXPECT_EQ(static_cast<const CQel_FloatValue*>(r.member)->GetValue(pos), r.value) << r.name;
  }
  // Three shapes, in the order of the index that ShapeKnot later receives as its type.
  ASSERT_EQ(layer->m_pType->GetCandidacyCount(), 3);
  EXPECT_STREQ(layer->m_pType->GetCandidacy(0), "知恵の輪");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(1), "リボン");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(2), "螺旋");
  // With three candidates the value is a list, not an on/off switch.
  EXPECT_FALSE(layer->m_pType->m_bBooleanType);

  ExpectTextureMedium(layer->m_pTexture);
  for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(layer->m_pType->GetSelectedIndex(pos), 0);
  EXPECT_EQ(layer->GetActionStatus(), 0);
}

TEST_F(GKnotLayer, FrameCopiesTheValuesOfItsPos) {
  // Values are set on pos 1 only, so the frame must copy them into index 1 of the effect and leave
  // index 0 at the zeros it was built with.
  layer->m_pSpeed->SetValue(1, 0.25f);
  layer->m_pThickness->SetValue(1, 0.75f);
  layer->m_pWinding->SetValue(1, 0.3f);
  layer->m_pType->SetValue(1, 2);
  // A single frame of pos 1 with 0.1 s elapsed, which the effect's clock m_fTime[1] takes up.
  Frames(1, 1, 0.1f);
  // m_fParam holds speed, thickness and winding at indices 0, 1 and 2, in that order.
  EXPECT_EQ(effect->m_fParam[1][0], 0.25f);
  EXPECT_EQ(effect->m_fParam[1][1], 0.75f);
  EXPECT_EQ(effect->m_fParam[1][2], 0.3f);
  EXPECT_EQ(effect->m_byMode[1], 2);
  EXPECT_EQ(effect->m_pTexture[1], nullptr);  // no engine, no texture manager: no texture
  EXPECT_NEAR(effect->m_fTime[1], 0.1f, 1e-6f);
  // Pos 0 was never drawn, so its mode, values and angle are still zero.
  EXPECT_EQ(effect->m_byMode[0], 0);
  EXPECT_EQ(effect->m_fParam[0][0], 0.0f);
  EXPECT_EQ(effect->m_fAngle[0], 0.0f);

  // a changed type resets nothing
  const float angle = effect->m_fAngle[1];
  // The angle is already above zero, so an unchanged angle after the type change shows it was kept
  // rather than reset.
  EXPECT_GT(angle, 0.0f);
  layer->m_pType->SetValue(1, 0);
  // Zero elapsed adds no turn, so any change in the angle could only come from a reset.
  Frames(1, 1, 0.0f);
  EXPECT_EQ(effect->m_byMode[1], 0);
  EXPECT_EQ(effect->m_fAngle[1], angle);
}

TEST(GKnotEffect, KnotTurnsInBurstsOnTheBeat) {
  // speed 0: 0.5 x 3 pi / 2 x sqrt(0.8 - f) rad/s, at rest from 80 % of the beat
  CGKnotEffect effect;
  programtest::ExpectBurstsOnTheBeat(effect, 0.5f);

  // the turn grows with the speed: (2 speed + 0.5) x sqrt(0.8 - f) x elapsed x 3 pi / 2
  for (float speed : {0.0f, 0.5f, 1.0f}) {
    // A fresh effect for each speed starts at angle 0 and phase 0.
    CGKnotEffect fast;
    // At 60 beats a minute a beat lasts one second, so 0.1 s in the phase f is 0.1 and sqrt(0.8 -
    // f) becomes sqrt(0.7).
    fast.m_fTempo = 60.0f;
    fast.m_fParam[0][0] = speed;
    fast.FrameMove(0, nullptr, 0.0f, 0.1f);
    // 4.712389 is 3 pi / 2; for speed 0.5 the expected turn is 1.5 x sqrt(0.7) x 0.1 x 4.712389,
    // about 0.591 rad.
    EXPECT_NEAR(fast.m_fAngle[0], (2.0f * speed + 0.5f) * std::sqrt(0.7f) * 0.1f * 4.712389f, 1e-6f) << speed;
  }
}

TEST(GKnotEffect, TempoThatIsNotPositiveKeepsTheShowRunning) {
  programtest::ExpectAnyTempoKeepsTheShowRunning<CGKnotEffect>();
}

// The vertices of the knot the values make, generated on the CPU.
std::vector<float> KnotVertices(int type, float thickness, float winding) {
  // A fresh knot on each call, so the vertices depend only on the three arguments.
  CDX8w52PrimObj_Knot knot;
  CGKnotEffect::ShapeKnot(knot, type, thickness, winding);
  // Eight floats per vertex, enough for the position, normal and texture coordinates of the
  // PRIMVERTEX_POSNORMTEX layout asked of Generate.
  std::vector<float> vertices(knot.GetNumVertices() * 8);
  // The indices are generated along with the vertices, but only the vertices are returned and
  // compared.
  std::vector<WORD> indices(knot.GetNumIndices());
  knot.Generate(vertices.data(), indices.data(), 32, PRIMVERTEX_POSNORMTEX);
  return vertices;
}

TEST(GKnotEffect, KnotOfTheValues) {
  CDX8w52PrimObj_Knot knot;
  struct Case {
    int type;
    float thickness, winding, radius, longitude;
  };
  // Radius is 0.01 + 0.3 x thickness (0.01, 0.16, 0.31) and longitude is 10 x winding (0, 5, 10),
  // so even thickness 0 leaves a thin tube.
  const Case cases[] = {{0, 0.5f, 0.0f, 0.16f, 0.0f}, {2, 0.0f, 0.5f, 0.01f, 5.0f}, {1, 1.0f, 1.0f, 0.31f, 10.0f}};
  for (const Case& c : cases) {
    // The same knot object is reshaped in every case, so each call must overwrite the fields left
    // by the case before.
    CGKnotEffect::ShapeKnot(knot, c.type, c.thickness, c.winding);
    EXPECT_EQ(knot.m_nShape, c.type);
    EXPECT_NEAR(knot.m_fRadius, c.radius, 1e-6f) << "thickness 0 still makes a tube";
    EXPECT_NEAR(knot.m_fLongitude, c.longitude, 1e-6f);
    EXPECT_EQ(knot.m_fMeridian, 6.0f);
    EXPECT_EQ(knot.m_fScale, 0.3f);
    // The counts stay the same for every type, thickness and winding, so buffers sized once hold
    // any shape.
    EXPECT_EQ(knot.GetNumVertices(), 909u);
    EXPECT_EQ(knot.GetNumIndices(), 4752u);
  }
  // the winding shapes the spiral alone
  EXPECT_EQ(KnotVertices(0, 0.5f, 0.0f), KnotVertices(0, 0.5f, 0.7f));
  EXPECT_EQ(KnotVertices(1, 0.5f, 0.0f), KnotVertices(1, 0.5f, 0.7f));
  // Only type 2, the last candidate, changes with the winding.
  EXPECT_NE(KnotVertices(2, 0.5f, 0.0f), KnotVertices(2, 0.5f, 0.7f));
}

TEST(GKnotEffect, ResetAndRestoreTouchOnlyWhatTheyOwn) {
  CGKnotEffect effect;
  // A positive tempo, so that both positions turn during their frames.
  effect.m_fTempo = 120.0f;
  for (int pos = 0; pos < 2; ++pos) effect.FrameMove(pos, nullptr, 0.0f, 0.1f);
  // Reset of pos 1 zeroes its angle and phase and puts its eye back at (0, 0, -10), while pos 0
  // keeps its turn.
  effect.Reset(1);
  EXPECT_EQ(effect.m_fAngle[1], 0.0f);
  EXPECT_EQ(effect.m_fPhase[1], 0.0f);
  EXPECT_TRUE(effect.m_vEye[1] == D3DXVECTOR3(0.0f, 0.0f, -10.0f));
  EXPECT_GT(effect.m_fAngle[0], 0.0f);

  // a device restore forgets the textures of the lost device
  int dummy = 0;
  // Both slots are made non-null so that the restore's clearing of them can be seen.
  effect.m_pTexture[0] = effect.m_pTexture[1] = reinterpret_cast<IDirect3DTexture8*>(&dummy);
  // The restore returns 0 even with a null device.
  EXPECT_EQ(effect.RestoreDeviceObjects(nullptr), 0);
  EXPECT_EQ(effect.m_pTexture[0], nullptr);
  EXPECT_EQ(effect.m_pTexture[1], nullptr);
  EXPECT_TRUE(effect.m_vLookAt[0] == D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

// ---- through the engine

constexpr float kShowTime = 0.0f;  // the camera's sway stands still: every frame is drawn at this time
// The pixel count of the square target; tests use kArea / 50 (2 %) and kArea / 20 (5 %) as
// thresholds.
constexpr int kArea = static_cast<int>(programtest::kSize * programtest::kSize);

// Takes one 8-bit channel of an ARGB pixel: shift 16 for red, 8 for green, 0 for blue.
int Channel(DWORD p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

class GKnotProgram : public programtest::LayerProgram {
 protected:
  GKnotProgram() : LayerProgram(GKNOT_TEST_FLOW, "GKnot") {}
  void SetUp() override {
    LayerProgram::SetUp();
    // On a skip or a fatal failure, knot and effect stay null and gtest does not run the test
    // body.
    if (IsSkipped() || HasFatalFailure()) return;
    knot = static_cast<CVym_GKnot_Render*>(layer);
    effect = knot->m_pEffect;
  }
  // Every picture is drawn at kShowTime, so only the elapsed time moves the knot's clock and turn.
  std::vector<DWORD> Picture(float elapsed = kElapsed) { return LayerProgram::Picture(kShowTime, elapsed); }

  // A one-colour texture in slot `slot` of the engine's texture manager, which takes it over.
  IDirect3DTexture8* RegisterTexture(int slot, DWORD argb) {
    IDirect3DTexture8* texture = nullptr;
    // A 16 x 16 managed ARGB texture with a single level.
    EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    if (!texture) return nullptr;
    D3DLOCKED_RECT rect{};
    EXPECT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
    for (int y = 0; y < 16; ++y) {
      // Rows are stepped by the locked Pitch rather than 16 x 4 bytes, because a locked surface
      // may pad each row.
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch);
      for (int x = 0; x < 16; ++x) row[x] = argb;
    }
    texture->UnlockRect(0);
    // Once registered, the manager owns the texture; the returned pointer is kept only to compare
    // with what the effect picks up.
    EXPECT_EQ(engine->GetTextureManager()->RegisterTexture(slot, D3DPOOL_MANAGED, texture), S_OK);
    return texture;
  }

  CVym_GKnot_Render* knot = nullptr;
  CGKnotEffect* effect = nullptr;
};

TEST_F(GKnotProgram, KnotAppearsOnlyWhileShownAndWithoutATexture) {
  layer->Show(0, false);
  EXPECT_EQ(programtest::LitPixels(Picture()), 0);
  layer->Show(0, true);
  const std::vector<DWORD> plain = Picture();
  EXPECT_EQ(effect->m_pTexture[0], nullptr);
  // More than 2 % of the target must be lit.
  EXPECT_GT(programtest::LitPixels(plain), kArea / 50);
  // untextured, the knot is grey: the light times the brightness
  for (DWORD p : plain) {
    // The channels agree within 2 levels, so every pixel is grey.
    EXPECT_NEAR(Channel(p, 16), Channel(p, 8), 2);
    EXPECT_NEAR(Channel(p, 8), Channel(p, 0), 2);
  }
  // brightness 0 leaves it black
  knot->m_pBrightness->SetValue(0, 0.0f);
  EXPECT_EQ(programtest::LitPixels(Picture()), 0);
}

TEST_F(GKnotProgram, TextureOfTheMediaSlotColoursTheKnot) {
  // An opaque red texture in slot 3.
  IDirect3DTexture8* red = RegisterTexture(3, 0xFFFF0000);
  ASSERT_NE(red, nullptr);
  // Points the layer's texture value of pos 0 at slot 3.
  knot->m_pTexture->SetData(0, 3);
  const std::vector<DWORD> picture = Picture();
  EXPECT_EQ(effect->m_pTexture[0], red);
  int reds = 0;
  for (DWORD p : picture) {
    // Green plus blue at most 4: the red texel times the grey light leaves no other colour.
    EXPECT_LE(Channel(p, 8) + Channel(p, 0), 4);
    reds += Channel(p, 16) > 40;
  }
  EXPECT_GT(reds, kArea / 50);
  // a slot left empty draws the knot untextured again
  knot->m_pTexture->SetData(0, 7);
  EXPECT_GT(programtest::LitPixels(Picture()), kArea / 50);
  EXPECT_EQ(effect->m_pTexture[0], nullptr);
}

TEST_F(GKnotProgram, KnotTurnsOnTheBeatAndRestsAtItsEnd) {
  ExpectTurnsOnTheBeat(effect->m_fAngle[0], kShowTime);
}

TEST_F(GKnotProgram, ShapeValuesShowAtTheNextFrame) {
  // frames in the rest at the end of a beat: only the values differ between them
  const float step = 0.01f;
  while (effect->m_fPhase[0] <= 0.4f || effect->m_fPhase[0] > 0.41f) Picture(step);
  // The loop above leaves the phase in (0.4, 0.41], within the beat's rest, so the angle stays
  // fixed across the next frames, as the last assertion checks.
  const std::vector<DWORD> base = Picture(step);
  const float angle = effect->m_fAngle[0];

  knot->m_pThickness->SetValue(0, 1.0f);
  const std::vector<DWORD> thick = Picture(step);
  // The thickest tube must cover at least 2 % more of the target than the default one.
  EXPECT_GT(programtest::LitPixels(thick), programtest::LitPixels(base) + kArea / 50);
  // Thickness goes back to its default, so the pictures that follow differ from the earlier ones
  // only by type and winding.
  knot->m_pThickness->SetValue(0, 0.5f);

  knot->m_pType->SetValue(0, 1);
  const std::vector<DWORD> ribbon = Picture(step);
  // The ribbon must change more than 5 % of the pixels.
  EXPECT_GT(programtest::ChangedPixels(base, ribbon), kArea / 20);
  knot->m_pType->SetValue(0, 2);
  knot->m_pWinding->SetValue(0, 0.3f);
  const std::vector<DWORD> spiral = Picture(step);
  EXPECT_GT(programtest::LitPixels(spiral), 0);
  EXPECT_GT(programtest::ChangedPixels(ribbon, spiral), kArea / 20);
  // A fixed angle shows that every difference measured above came from the values alone.
  ASSERT_EQ(effect->m_fAngle[0], angle) << "all frames are beat-free: only the values differ";
}

TEST_F(GKnotProgram, BuffersTooSmallLeaveTheKnotOutWithoutHarm) {
  ExpectTinyBufferDrawsNothing(effect->m_pDynamicVB, kShowTime);
}

}  // namespace
