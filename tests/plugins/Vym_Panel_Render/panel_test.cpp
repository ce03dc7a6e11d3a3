// The panel layer: its values, where each panel stands, which image it shows, its colour, the
// column's scroll and its states, driven on a recording device.
#include <cmath>
#include <vector>

#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "PanelGridEffect.h"
#include "QelCaptureMovieManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Panel_Render.h"
#include "layer_device.h"
#include "live_picture_states.h"

namespace {

using layertest::FakeTexture;
using layertest::StateDevice;

const char* const kFlatBillboard = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";
constexpr DWORD kFlatHandle = 17;

// Where a draw puts the quad: its centre and half extents in clip space, read from c3-c6 (the
// transposed world-view-projection) as the flat billboard shader uses them.
struct Placed {
  float x, y, halfWidth, halfHeight;
};
// Reads the four constant registers (16 floats) starting at SHADER_CV_WORLDVIEWPROJ. In the
// transposed matrix the translation sits at c[3] and c[7] and the scales at c[0] and c[5]; each is
// divided by w. For example, a tile with scale 1/9 and translation -8/9 at w = 1 gives x = -8/9
// and halfWidth = 1/9.
Placed PlacedBy(const StateDevice::Snapshot& shot) {
  const float* c = shot.constants.data() + SHADER_CV_WORLDVIEWPROJ * 4;
  const float w = c[15];
  return {c[3] / w, c[7] / w, c[0] / w, c[5] / w};
}

// The layer is restored on the recording StateDevice of an engine that has no real device. The
// shader handle is registered before RestoreDeviceObjects, and a restore that cannot find the
// shader fails. The grid's dynamic buffers are then pointed at the fixture's, so every draw is
// recorded.
class PanelFrames : public layertest::EngineWithoutDevice {
 protected:
  void SetUp() override {
    StartEngine(sizeof(CDX8w52PrimObjectTexVertex));
    ASSERT_EQ(engine->RegisterVertexShaderHandle(kFlatBillboard, kFlatHandle), 0);
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // This runs after the restore, so these buffers are the ones the grid draws into.
    // InvalidateDeviceObjects clears them again, as DeviceStepsKeepTheShowSafe checks.
    Grid().m_pDynamicVB = vb.get();
    Grid().m_pDynamicIB = ib.get();
  }
  void TearDown() override {
    // The capture manager's device objects exist only when MakeRing built them, so they are
    // released only in that case.
    if (ring) engine->GetCaptureMovieManager()->DeleteDeviceObjects(&device);
    EngineWithoutDevice::TearDown();
  }

  // The grid is the layer's first effect. Tests read its scroll and texture extents straight from
  // it.
  CPanelGridEffect& Grid() { return *static_cast<CPanelGridEffect*>(layer.m_ppEffect[0]); }

  // Clears the per-draw snapshots and draw records first, so each check sees only this frame's
  // draws. It also requires Render to return 0.
  void Frame(int pos, float elapsed = 0.05f) {
    device.atDraw.clear();
    device.draws.clear();
    ASSERT_EQ(layer.Render(pos, &device, nullptr, 1.0f, elapsed), 0);
  }

  // A ring of the capture-movie manager on the recording device, with four samples taken.
  void MakeRing() {
    CQelCaptureMovieManager* manager = engine->GetCaptureMovieManager();
    // The offscreen size is set before InitDeviceObjects so the ring textures are built at 16
    // pixels.
    engine->SetOffscreenSize(16);
    ASSERT_EQ(manager->InitDeviceObjects(&device, nullptr), 0);
    ASSERT_TRUE(manager->IsExistsTextureBuffer());
    ring = true;
    FakeTexture final(16, 16, D3DFMT_A8R8G8B8);
    engine->QueryPlugInCommunication("FINALMIXEROUT")->SetData(0, engine->TextureToCommData(&final));
    for (int i = 0; i < 4; ++i) manager->DoRenderSample(&device);
    // FINALMIXEROUT is cleared before the local texture `final` leaves scope, so later frames see
    // no final output.
    engine->QueryPlugInCommunication("FINALMIXEROUT")->SetData(0, 0);
  }

  CVym_Panel_Render layer;
  bool ring = false;
};

// The Action group holds exactly four values in this order. Both pos 0 and pos 1 start at index 0,
// brightness 1 and adjustment 0.5.
TEST(PanelLayer, ValuesOfTheActionGroup) {
  CVym_Panel_Render layer;
  layer.SetProperty(nullptr);
  CQelParameter* action = layer.QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 4);
  EXPECT_EQ(action->GetVariable(0), layer.m_pInput);
  EXPECT_EQ(action->GetVariable(1), layer.m_pType);
  EXPECT_EQ(action->GetVariable(2), layer.m_pBrightness);
  EXPECT_EQ(action->GetVariable(3), layer.m_pAdjustment);
  EXPECT_STREQ(layer.m_pInput->GetPropertyName(), "入力");
  EXPECT_STREQ(layer.m_pType->GetPropertyName(), "タイプ");
  EXPECT_STREQ(layer.m_pBrightness->GetPropertyName(), "明るさ");
  EXPECT_STREQ(layer.m_pAdjustment->GetPropertyName(), "調整");
  // Each enum is paired with its candidate strings in index order. The count and every string must
  // match, and neither enum is a boolean.
  const struct {
    CQel_EnumValue* value;
    std::vector<const char*> candidates;
  } enums[] = {{layer.m_pInput, {"キャプチャデバイス", "ファイナルミキサー"}},
               {layer.m_pType, {"タイル", "横一列", "縦一列"}}};
  for (const auto& e : enums) {
    ASSERT_EQ(e.value->GetCandidacyCount(), e.candidates.size());
    for (std::size_t i = 0; i < e.candidates.size(); ++i)
      EXPECT_STREQ(e.value->GetCandidacy(static_cast<int>(i)), e.candidates[i]);
    EXPECT_FALSE(e.value->IsBooleanType());
  }
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pInput->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pType->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer.m_pBrightness->GetValue(pos), 1.0f);
    EXPECT_EQ(layer.m_pAdjustment->GetValue(pos), 0.5f);
  }
  // a layer outside a tree draws nothing and does not fail
  CVym_Panel_Render bare;
  // `bare` has had no SetProperty and no engine, yet a Render with a null device still returns 0.
  EXPECT_EQ(bare.Render(0, nullptr, nullptr, 0.0f, 0.1f), 0);
}

TEST_F(PanelFrames, TilesFormAFourByFourGridFromTheTopLeftCorner) {
  // d = 4 fills the target, the default d = 9 covers 4/9 of each axis, d = 14 the least
  for (float adjustment : {1.0f, 0.5f, 0.0f}) {
    // Per the comment above: adjustment 1 gives d = 4, so four tiles span the full width 2.
    // Adjustment 0.5 gives d = 9 and adjustment 0 gives d = 14.
    const float d = CPanelGridEffect::TileDivisor(adjustment);
    layer.m_pAdjustment->SetValue(0, adjustment);
    Frame(0);
    ASSERT_EQ(device.atDraw.size(), 16u) << adjustment;
    for (int i = 0; i < 16; ++i) {
      // Tiles run row by row from the top left. For example, with d = 9, tile 5 has r = 1 and k =
      // 1, so x = -1 + 3/9 = -2/3, y = 1 - 3/9 = 2/3, and both half extents are 1/9.
      const int r = i / 4, k = i % 4;
      const Placed p = PlacedBy(device.atDraw[i]);
      EXPECT_NEAR(p.x, -1.0f + (2.0f * k + 1.0f) / d, 1e-5f) << adjustment << " tile " << i;
      EXPECT_NEAR(p.y, 1.0f - (2.0f * r + 1.0f) / d, 1e-5f) << adjustment << " tile " << i;
      EXPECT_NEAR(p.halfWidth, 1.0f / d, 1e-6f);
      EXPECT_NEAR(p.halfHeight, 1.0f / d, 1e-6f);
    }
    const Placed last = PlacedBy(device.atDraw[15]);
    // With d = 4 the right edge is -1 + 2 = 1, the target's edge. With d = 9 it stops at -1/9.
    EXPECT_NEAR(last.x + last.halfWidth, -1.0f + 8.0f / d, 1e-5f);  // the grid's right edge
  }
  EXPECT_EQ(CPanelGridEffect::TileDivisor(0.5f), 9.0f);
  // Every panel is one indexed quad: a triangle list over 4 vertices making 2 triangles.
  for (const testsupport::DrawRecord& draw : device.draws) {
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.numVertices, 4u);
    EXPECT_EQ(draw.primCount, 2u);
  }
}

// Type 1 draws three panels at x = -2/3, 0 and 2/3, each 1/3 half wide. The adjustment moves the
// row: y = 2/3 at 0, 0 at 0.5 and -2/3 at 1.
TEST_F(PanelFrames, RowMovesUpAndDownAndColumnSideways) {
  layer.m_pType->SetValue(0, 1);
  for (float adjustment : {0.0f, 0.5f, 1.0f}) {
    layer.m_pAdjustment->SetValue(0, adjustment);
    Frame(0);
    ASSERT_EQ(device.atDraw.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const Placed p = PlacedBy(device.atDraw[i]);
      EXPECT_NEAR(p.x, (2.0f * i - 2.0f) / 3.0f, 1e-5f) << i;
      EXPECT_NEAR(p.y, (2.0f - 4.0f * adjustment) / 3.0f, 1e-5f) << adjustment;
      EXPECT_NEAR(p.halfWidth, 1.0f / 3.0f, 1e-6f);
    }
  }
  // Type 2 draws five panels stacked 2/3 apart, starting at y = 2/3. The adjustment moves the
  // column sideways, from x = -2/3 to 2/3.
  layer.m_pType->SetValue(0, 2);
  for (float adjustment : {0.0f, 0.5f, 1.0f}) {
    layer.m_pAdjustment->SetValue(0, adjustment);
    // An elapsed time of 0 keeps the column's scroll at 0, so the y values are exact.
    Frame(0, 0.0f);
    ASSERT_EQ(device.atDraw.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const Placed p = PlacedBy(device.atDraw[i]);
      EXPECT_NEAR(p.x, (4.0f * adjustment - 2.0f) / 3.0f, 1e-5f) << adjustment;
      EXPECT_NEAR(p.y, (2.0f - 2.0f * i) / 3.0f, 1e-5f) << i;
    }
  }
}

// The scroll runs at 0.5 units per second, and one unit moves a panel 1/3 in clip space. A panel
// 2/3 tall therefore passes in 4 s, at 2 units. The scroll wraps at 2.
TEST_F(PanelFrames, ColumnScrollsOnePanelEveryFourSecondsOnlyWhereItIsDrawn) {
  layer.m_pType->SetValue(0, 2);
  // Pos 1 draws tiles, so its own scroll must not move while pos 0's column runs.
  layer.m_pType->SetValue(1, 0);
  for (int i = 0; i < 10; ++i) Frame(0, 0.25f);  // 2.5 s: 1.25 units
  EXPECT_NEAR(Grid().m_fScroll[0], 1.25f, 1e-5f);
  EXPECT_NEAR(PlacedBy(device.atDraw[0]).y, (2.0f + 1.25f) / 3.0f, 1e-5f);
  Frame(1, 1.0f);  // tiles on the preview: its column stays
  EXPECT_EQ(Grid().m_fScroll[1], 0.0f);
  for (int i = 0; i < 7; ++i) Frame(0, 0.25f);  // 4.25 s in all: once round and 0.125 on
  EXPECT_NEAR(Grid().m_fScroll[0], 0.125f, 1e-4f);
  // a stall of ten seconds still leaves the column inside one panel's wrap, with no gap
  Frame(0, 10.0f);
  EXPECT_GE(Grid().m_fScroll[0], 0.0f);
  EXPECT_LE(Grid().m_fScroll[0], 2.0f);
  EXPECT_NEAR(Grid().m_fScroll[0], 1.125f, 1e-4f);
  // every restore starts the columns again
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
  EXPECT_EQ(Grid().m_fScroll[0], 0.0f);
}

// The colour constant carries the brightness in all four channels. Tiles (type 0) clamp it to at
// most 1, while the row and column pass 2.0 through. Values below 1 are never changed.
TEST_F(PanelFrames, BrightnessIsCappedOnTheTilesOnly) {
  const struct {
    BYTE type;
    float brightness, drawn;
  } cases[] = {{0, 2.0f, 1.0f}, {1, 2.0f, 2.0f}, {2, 2.0f, 2.0f}, {0, 0.3f, 0.3f}, {2, 0.6f, 0.6f}};
  for (const auto& c : cases) {
    layer.m_pType->SetValue(1, c.type);
    layer.m_pBrightness->SetValue(1, c.brightness);
    Frame(1);
    ASSERT_FALSE(device.atDraw.empty());
    for (const auto& shot : device.atDraw)
      for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(shot.constants[SHADER_CV_COLOR * 4 + j], c.drawn) << int(c.type) << " " << c.brightness;
  }
}

// Panel i shows the ring's i-th texture counted back from the newest: 16 tiles, 3 in a row and 5
// in a column.
TEST_F(PanelFrames, CapturePanelsShowOlderFramesInDrawingOrder) {
  // Four samples are taken, so ring slot 3 holds the newest one.
  MakeRing();
  CQelCaptureMovieManager* manager = engine->GetCaptureMovieManager();
  const BYTE panels[3] = {16, 3, 5};
  for (BYTE type = 0; type < 3; ++type) {
    layer.m_pType->SetValue(0, type);
    Frame(0);
    ASSERT_EQ(device.atDraw.size(), panels[type]);
    for (int i = 0; i < panels[type]; ++i)
      EXPECT_EQ(device.atDraw[i].texture, manager->GetCurrentTexture(i)) << int(type) << " panel " << i;
  }
  // the newest sample is the ring slot written last; panel 15 is fifteen steps back
  layer.m_pType->SetValue(0, 0);
  Frame(0);
  EXPECT_EQ(device.atDraw[0].texture, manager->GetFixedIndexTexture(3));
  EXPECT_EQ(device.atDraw[15].texture, manager->GetFixedIndexTexture(4));
}

// Input 1 shows pos 0's FINALMIXEROUT texture on both pos and all three types. Pos 1's own texture
// is never drawn.
TEST_F(PanelFrames, FinalOutputOfPosZeroOnEveryPanelOfBothPos) {
  FakeTexture output(8, 8, D3DFMT_A8R8G8B8), preview(8, 8, D3DFMT_A8R8G8B8);
  CQel_PlugInCommValue* final = engine->QueryPlugInCommunication("FINALMIXEROUT");
  final->SetData(0, engine->TextureToCommData(&output));
  final->SetData(1, engine->TextureToCommData(&preview));
  for (int pos = 0; pos < 2; ++pos) {
    layer.m_pInput->SetValue(pos, 1);
    for (BYTE type = 0; type < 3; ++type) {
      layer.m_pType->SetValue(pos, type);
      Frame(pos);
      ASSERT_FALSE(device.atDraw.empty());
      for (const auto& shot : device.atDraw) EXPECT_EQ(shot.texture, &output) << pos << " " << int(type);
    }
  }
  // the whole of the final output is shown, whatever the camera's share of its ring textures
  EXPECT_EQ(Grid().m_fUExtent, 1.0f);
  EXPECT_EQ(Grid().m_fVExtent, 1.0f);
}

// No ring was made in this test, so both inputs lack an image. The 16 tiles are still drawn with a
// null texture rather than skipped.
TEST_F(PanelFrames, MissingImagesAreDrawnAsNullTextures) {
  // no ring, no final output: the panels are still drawn
  engine->QueryPlugInCommunication("FINALMIXEROUT")->SetData(0, 0);
  for (BYTE input = 0; input < 2; ++input) {
    layer.m_pInput->SetValue(0, input);
    Frame(0);
    ASSERT_EQ(device.atDraw.size(), 16u);
    for (const auto& shot : device.atDraw) EXPECT_EQ(shot.texture, nullptr);
  }
}

TEST_F(PanelFrames, StatesAtTheDrawAndAfter) {
  // Culling is set to CW before the frame to show which value the layer leaves behind afterwards.
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  Frame(0);
  ASSERT_FALSE(device.atDraw.empty());
  const StateDevice::Snapshot& shot = device.atDraw[0];
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } render[] = {{D3DRS_ZENABLE, FALSE},          {D3DRS_ZWRITEENABLE, FALSE}, {D3DRS_ALPHABLENDENABLE, TRUE},
                {D3DRS_SRCBLEND, D3DBLEND_ONE},  {D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_CULLMODE, D3DCULL_NONE}};
  for (const auto& r : render) EXPECT_EQ(shot.render.at(r.state), r.value) << r.state;
  livepicturetest::ExpectPictureStage(shot);
  EXPECT_EQ(shot.vertexShader, kFlatHandle);
  EXPECT_EQ(device.pixelShader, 0u);
  // The stream stride is 20 bytes, one vertex of the size given to StartEngine.
  EXPECT_EQ(device.streamStride, 20u);

  // After the frame the layer sets fixed states and unbinds the texture. Culling ends at CCW, not
  // the CW that was set before.
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.now.texture, nullptr);
}

TEST_F(PanelFrames, DeviceStepsKeepTheShowSafe) {
  // a shader that cannot be found fails the restore
  CVym_Panel_Render lonely;
  lonely.SetProperty(nullptr);
  EXPECT_LT(lonely.RestoreDeviceObjects(&device), 0);

  // without buffers (after an invalidate) the frame draws nothing, restores its states and
  // still succeeds
  ASSERT_EQ(layer.InvalidateDeviceObjects(&device), 0);
  EXPECT_EQ(Grid().m_pDynamicVB, nullptr);
  Frame(0);
  EXPECT_TRUE(device.draws.empty());
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
}

}  // namespace
