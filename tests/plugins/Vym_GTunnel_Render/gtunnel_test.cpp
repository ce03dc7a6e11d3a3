// The GTunnel layer: its values as the operator sees them, the straight tunnel's geometry, the
// clocks of both tunnels, and the layer's own instance driven without an engine.
#include <cmath>
#include <vector>

#include "DX8w52PrimObj_Knot.h"
#include "DX8w52PrimObject.h"
#include "GTunnelEffect.h"
#include "QelParameter.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_GTunnel_Render.h"
#include "library_layer.h"

namespace plugintest {
namespace {

// A GTunnel layer made by its library, with its values registered.
class GTunnelLayer : public layertest::LibraryLayer<CVym_GTunnel_Render> {
 protected:
  // The fixture loads the layer through the plug-in library of this name.
  GTunnelLayer() : LibraryLayer("Vym_GTunnel_Render") {}
  void SetUp() override {
    LibraryLayer::SetUp();
    // effect is set only when the library made a layer, and stays null otherwise.
    if (layer) effect = layer->m_pEffect;
  }
  CGTunnelEffect* effect = nullptr;
};

TEST_F(GTunnelLayer, ValuesOfTheActionAndTextureGroups) {
  CQelParameter* action = layer->QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  // Four values, matched in order against the table below.
  ASSERT_EQ(action->GetValueNum(), 4);
  const struct {
    const char* name;
    BYTE kind;
  } rows[] = {{"タイプ", 2}, {"明るさ", 1}, {"速さ", 1}, {"透明", 2}};
  // Names and kinds are checked for all four; only the type and the transparency are also checked
  // against the layer's members.
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(action->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(action->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  EXPECT_EQ(action->GetVariable(0), layer->m_pType);
  EXPECT_EQ(action->GetVariable(3), layer->m_pTransparent);

  ASSERT_EQ(layer->m_pType->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer->m_pType->GetCandidacy(0), "直線トンネル");
  EXPECT_STREQ(layer->m_pType->GetCandidacy(1), "うねうねトンネル");
  EXPECT_FALSE(layer->m_pType->m_bBooleanType);
  ASSERT_EQ(layer->m_pTransparent->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer->m_pTransparent->GetCandidacy(0), "Normal");
  EXPECT_STREQ(layer->m_pTransparent->GetCandidacy(1), "Add");
  // Two candidates with m_bBooleanType true: Normal is 0 and Add is 1.
  EXPECT_TRUE(layer->m_pTransparent->m_bBooleanType);
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pType->GetSelectedIndex(pos), 0);
    // Transparency starts at 1, Add, on both positions.
    EXPECT_EQ(layer->m_pTransparent->GetSelectedIndex(pos), 1);
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pSpeed->GetValue(pos), 0.5f);
  }

  ExpectTextureMedium(layer->m_pTexture);
  EXPECT_NE(layer->QueryParameter("Common"), nullptr);
  EXPECT_EQ(layer->GetActionStatus(), 0);
}

TEST_F(GTunnelLayer, TypeChangeRestartsTheClockOfItsPosAndTheFlightOfBoth) {
  // Clearing both flags first means the first Render below sees no type change.
  for (int pos = 0; pos < 2; ++pos) layer->m_pType->ClearChangeFlag(pos);
  // Different values per pos, so that a reset of one pos can be told apart from the other.
  effect->m_fTime[0] = 3.0f;
  effect->m_fTime[1] = 4.0f;
  effect->m_fU[0] = 0.25f;
  effect->m_fU[1] = 0.5f;

  // Without a change, Render of pos 1 returns 0 and leaves its clock and flight alone.
  ASSERT_EQ(layer->Render(1, nullptr, nullptr, 0.0f, 0.1f), 0);  // no change: nothing resets
  EXPECT_EQ(effect->m_fTime[1], 4.0f);
  EXPECT_EQ(effect->m_fU[1], 0.5f);

  layer->m_pType->SetValue(1, 1);
  // This Render consumes the change flag, zeroes m_fTime of pos 1 only, and zeroes m_fU of both
  // positions.
  ASSERT_EQ(layer->Render(1, nullptr, nullptr, 0.0f, 0.1f), 0);
  EXPECT_FALSE(layer->m_pType->IsChange(1));
  EXPECT_EQ(effect->m_fTime[1], 0.0f);
  EXPECT_EQ(effect->m_fTime[0], 3.0f);
  EXPECT_EQ(effect->m_fU[0], 0.0f);
  EXPECT_EQ(effect->m_fU[1], 0.0f);
}

TEST_F(GTunnelLayer, WithoutATextureNothingMoves) {
  // no engine, so no texture manager: the slot reads empty whatever it holds
  layer->m_pType->SetValue(0, 1);
  layer->m_pTexture->SetData(0, 3);
  // The first Render consumes the type change and its reset; u is read after it.
  layer->Render(0, nullptr, nullptr, 0.0f, 0.1f);
  const float u = effect->m_fU[0];
  for (int type = 0; type < 2; ++type) {
    layer->m_pType->SetValue(0, static_cast<BYTE>(type));
    // With the flag cleared no reset happens, so values that stay put can only mean that nothing
    // advanced.
    layer->m_pType->ClearChangeFlag(0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(layer->Render(0, nullptr, nullptr, 0.0f, 0.5f), 0);
    // Five frames of 0.5 s leave the clock at 0.
    EXPECT_EQ(effect->m_fTime[0], 0.0f);
    EXPECT_EQ(effect->m_fU[0], u);
    EXPECT_EQ(effect->m_pTexture[0], nullptr);
  }
}

TEST(GTunnelEffect, StraightTunnelNarrowsAlongItsAxis) {
  // The buffers are sized by the effect's own constants.
  std::vector<CDX8w52PrimObjectVertex> v(CGTunnelEffect::kStraightVertices);
  std::vector<WORD> idx(CGTunnelEffect::kStraightIndices);
  const float t = 37.0f;
  CGTunnelEffect::BuildStraightTunnel(v.data(), idx.data(), t);

  const struct {
    int r, s;
    float x, y, z;
  } points[] = {{0, 0, 3.0f, 0.0f, 0.0f},      {0, 8, 0.0f, 3.0f, 0.0f},     {12, 16, -2.0f, 0.0f, 36.0f},
                {32, 24, 0.0f, -1.0f / 3, 96.0f}, {32, 32, 1.0f / 3, 0.0f, 96.0f}};
  for (const auto& p : points) {
    // Vertex 33 x ring + segment: z is 3 x ring and the radius is 3 - ring / 12 (3, 2, 1/3 at
    // rings 0, 12, 32), and segment 8 is a quarter turn, so 32 segments close the ring.
    const CDX8w52PrimObjectVertex& at = v[33 * p.r + p.s];
    EXPECT_NEAR(at.p.x, p.x, 1e-5f) << p.r << "," << p.s;
    EXPECT_NEAR(at.p.y, p.y, 1e-5f) << p.r << "," << p.s;
    EXPECT_NEAR(at.p.z, p.z, 1e-5f) << p.r << "," << p.s;
  }
  for (int r = 0; r < 33; ++r) {
    // the seam vertex stands on the first, with its own texture coordinates
    EXPECT_NEAR(v[33 * r + 32].p.x, v[33 * r].p.x, 1e-5f);
    EXPECT_NEAR(v[33 * r + 32].p.y, v[33 * r].p.y, 1e-5f);
    for (int s = 0; s < 33; ++s) {
      const CDX8w52PrimObjectVertex& at = v[33 * r + s];
      // The texture coordinates equal StraightUV exactly; note it takes the segment first and the
      // ring second.
      const D3DXVECTOR2 uv = CGTunnelEffect::StraightUV(s, r, t);
      ASSERT_EQ(at.tu, uv.x);
      ASSERT_EQ(at.tv, uv.y);
      // Every normal is (?, 1, ?) in y, whatever the vertex.
      ASSERT_EQ(at.n.y, 1.0f);
    }
  }
  // two triangles per quad between neighbouring rings, all within the 1089 vertices
  EXPECT_EQ(std::vector<WORD>(idx.begin(), idx.begin() + 6), (std::vector<WORD>{0, 33, 1, 33, 34, 1}));
  // The last quad starts at ring 31, segment 31: 31 x 33 + 31 = 1054, with 1087 and 1088 on the
  // ring after it.
  EXPECT_EQ(std::vector<WORD>(idx.end() - 6, idx.end()), (std::vector<WORD>{1054, 1087, 1055, 1087, 1088, 1055}));
  for (WORD i : idx) ASSERT_LT(i, CGTunnelEffect::kStraightVertices);
}

TEST(GTunnelEffect, TextureSwaysAcrossAndScrollsAlong) {
  const struct {
    int i, j;
    float t, u, v;
  } rows[] = {
      {0, 0, 0.0f, 0.5f, 0.0f},
      {16, 0, 0.0f, 1.0f, 0.0f},
      {0, 32, 0.0f, 0.5f * std::cos(256.0f / 60.0f), 32.0f / 120.0f + 1.0f},
      {0, 0, 60.0f, 0.5f * std::cos(1.0f), 0.5f},
      {32, 4, 120.0f, 0.5f * std::cos(152.0f / 60.0f) + 1.0f, 124.0f / 120.0f + 0.125f},
  };
  // The rows fit u = 0.5 cos((8j + t) / 60) + i / 32 and v = (j + t) / 120 + j / 32; for example i
  // 32, j 4, t 120 gives cos(152 / 60) and 124 / 120 + 0.125.
  for (const auto& r : rows) {
    const D3DXVECTOR2 uv = CGTunnelEffect::StraightUV(r.i, r.j, r.t);
    EXPECT_NEAR(uv.x, r.u, 1e-5f) << r.i << "," << r.j << " at " << r.t;
    EXPECT_NEAR(uv.y, r.v, 1e-5f) << r.i << "," << r.j << " at " << r.t;
  }
}

TEST(GTunnelEffect, ClockRunsAtAHundredTimesTheSpeedWithoutFollower) {
  const struct {
    float speed, elapsed, advance;
  } rows[] = {{0.5f, 0.1f, 5.0f}, {0.0f, 0.1f, 0.0f}, {1.0f, 0.02f, 2.0f}};
  // The clock of pos 1 advances by 100 x speed x elapsed: 0.5 x 0.1 x 100 = 5, and 1.0 x 0.02 x
  // 100 = 2.
  for (const auto& r : rows) {
    CGTunnelEffect effect;
    // m_fPair[pos][0] holds the speed.
    effect.m_fPair[1][0] = r.speed;
    // A nonzero sound level, to show that the level of pos 1 still stays 0.
    effect.m_fSoundLevel = 1.0f;
    EXPECT_EQ(effect.FrameMove(1, nullptr, 0.0f, r.elapsed), 0);
    EXPECT_NEAR(effect.m_fTime[1], r.advance, 1e-5f) << r.speed;
    EXPECT_EQ(effect.m_fTime[0], 0.0f);
    EXPECT_EQ(effect.m_fLevel[1], 0.0f) << "the sound follower is not used";
  }
}

TEST(GTunnelEffect, FlightAdvancesAtTheSpeedsStep) {
  const struct {
    float speed, perSecond;
  } rows[] = {{0.0f, 0.001f}, {0.5f, 0.041f}, {1.0f, 0.081f}};
  for (const auto& r : rows) {
    CGTunnelEffect effect;
    // Mode 1 is the winding tunnel.
    effect.m_byMode[0] = 1;
    effect.m_fPair[0][0] = r.speed;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(effect.Render(0, nullptr, 0.0f, 0.1f), 0);
    EXPECT_NEAR(effect.m_fU[0], r.perSecond, 1e-6f) << r.speed;
    // Only the rendered pos flies; pos 1 stays at 0.
    EXPECT_EQ(effect.m_fU[1], 0.0f);
  }
  // the straight tunnel does not fly
  CGTunnelEffect straight;
  // The mode is left at 0, the straight tunnel, so even full speed for a whole second moves no u.
  straight.m_fPair[0][0] = 1.0f;
  straight.Render(0, nullptr, 0.0f, 1.0f);
  EXPECT_EQ(straight.m_fU[0], 0.0f);
}

TEST(GTunnelEffect, FlightWrapsOncePerFrame) {
  CGTunnelEffect effect;
  effect.m_fPair[0][0] = 1.0f;  // 0.081 of the curve per second
  // 0.99 + 0.081 x 0.25 = 1.01025, and one wrap takes off 1 to leave 0.01025.
  effect.m_fU[0] = 0.99f;
  effect.AdvanceFlight(0, 0.25f);
  EXPECT_NEAR(effect.m_fU[0], 0.99f + 0.02025f - 1.0f, 1e-6f);

  effect.m_fU[0] = 0.5f;
  effect.AdvanceFlight(0, 25.0f);  // a long frame: u reaches 2.525
  // One call subtracts 1 only once, so 2.525 becomes 1.525, not 0.525.
  EXPECT_NEAR(effect.m_fU[0], 1.525f, 1e-5f);
  effect.AdvanceFlight(0, 0.0f);
  // Even with zero elapsed, the next call wraps the leftover once more, down to 0.525.
  EXPECT_NEAR(effect.m_fU[0], 0.525f, 1e-5f);
}

TEST(GTunnelEffect, ResetClearsItsClockAndBothFlights) {
  CGTunnelEffect effect;
  effect.m_fTime[0] = 1.0f;
  effect.m_fTime[1] = 2.0f;
  effect.m_fU[0] = 0.3f;
  effect.m_fU[1] = 0.4f;
  // Reset of pos 0 clears that pos's clock but both flights.
  effect.Reset(0);
  EXPECT_EQ(effect.m_fTime[0], 0.0f);
  EXPECT_EQ(effect.m_fTime[1], 2.0f);
  EXPECT_EQ(effect.m_fU[0], 0.0f);
  EXPECT_EQ(effect.m_fU[1], 0.0f);
}

TEST(GTunnelEffect, EachPosFliesThroughItsOwnKnot) {
  CGTunnelEffect effect;
  // Each pos owns a separate knot object.
  ASSERT_NE(effect.m_pKnot[0], effect.m_pKnot[1]);
  for (CDX8w52PrimObj_Knot* knot : effect.m_pKnot) {
    // Each knot has 867 vertices, 4704 indices and scale 1.
    EXPECT_EQ(knot->GetNumVertices(), 867u);
    EXPECT_EQ(knot->GetNumIndices(), 4704u);
    EXPECT_EQ(knot->m_fScale, 1.0f);
  }
  // The tempo starts at 120.
  EXPECT_EQ(effect.m_fTempo, 120.0f);
  // The restore returns 0 with a null device and sets the look-at of pos 1 at z 0.
  EXPECT_EQ(effect.RestoreDeviceObjects(nullptr), 0);
  EXPECT_EQ(effect.m_vLookAt[1].z, 0.0f);
}

}  // namespace
}  // namespace plugintest
