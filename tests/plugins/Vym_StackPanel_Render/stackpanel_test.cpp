// The stack panel layer on a recording device: its values, the piles of tiles, the beat clock
// that waits for sound, the cameras, the tiles written and the states it leaves.
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "QelCaptureMovieManager.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "StackPanelEffect.h"
#include "Vym_StackPanel_Render.h"
#include "panel_device.h"
#include "win/crt.h"

namespace {

using layertest::FakeTexture;
using Vertex = CDX8w52PrimObjectVertex;

const char* const kNoLightShader = "ACBE82B2-561E-42e1-BD3D-43D269643CFE";
// The handle StartEngine gives that shader; the restore stores it in the effect's m_dwShader, and
// every draw is expected to carry it as its vertex shader.
constexpr DWORD kShaderHandle = 23;

// Tiles per cell, and whether each cell's tiles stand 0, 0.05, 0.1, ... deep.
struct Piles {
  // Keyed by cell (column, row) as PilesOf rounds it; each value lists the z of that cell's tiles
  // in throw order, so a pile of three reads 0, 0.05, 0.1.
  std::map<std::pair<int, int>, std::vector<float>> depth;
};
// Groups the kTiles[pos] tiles of pos by cell; with side 16 (s = 1/16), a tile at (0.1875, 0.5,
// 0.05) falls in cell (3, 8).
Piles PilesOf(const CStackPanelEffect& effect, int pos) {
  Piles piles;
  const float s = CStackPanelEffect::kTileSize[pos];
  for (int i = 0; i < CStackPanelEffect::kTiles[pos]; ++i) {
    const D3DXVECTOR3& t = effect.m_pTiles[pos][i];
    // Rounding rather than truncating, since c * s divided back by s can come out a hair below c
    // and truncation would put the tile one cell short.
    piles.depth[{static_cast<int>(std::lround(t.x / s)), static_cast<int>(std::lround(t.y / s))}].push_back(t.z);
  }
  return piles;
}

// The layer on the recording device, with an engine started for the no-light shader; SetUp wires
// the engine, builds the values, restores, and then points the effect's dynamic buffer at vb.
class StackPanelFrames : public paneltest::EngineAndDevice {
 protected:
  void SetUp() override {
    StartEngine(sizeof(Vertex), kNoLightShader, kShaderHandle);
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // Done after the restore, so that each draw writes into vb and Tiles can read the vertices
    // back from it.
    layer.m_pEffect->m_pDynamicVB = vb.get();
  }
  // The frame's time is always 0; only elapsed moves the clocks, as
  // FrameTakesTheSoundAndTempoOfTheEngine shows by adding 0.05 and 0.5 to reach 0.55.
  void Frame(int pos, float elapsed = 0.05f) { ASSERT_EQ(layer.Render(pos, &device, nullptr, 0.0f, elapsed), 0); }
  // draw.start is the first vertex of the draw in vb.
  const Vertex* Tiles(const paneltest::PrimitiveDevice::Draw& draw) const { return VertexAt<Vertex>(draw.start); }
  CStackPanelEffect& Effect() { return *layer.m_pEffect; }

  CVym_StackPanel_Render layer;
};

// The four values must come in this order with these kinds, and both enums must start at index 0
// for both pos.
TEST_F(StackPanelFrames, ValuesOfTheActionGroup) {
  CQelParameter* action = layer.QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 4);
  const struct {
    const char* name;
    BYTE kind;
  } rows[] = {{"カメラ", 2}, {"不透明度", 1}, {"スピード", 1}, {"入力", 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(action->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(action->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  const struct {
    CQel_EnumValue* value;
    std::vector<const char*> candidates;
  } enums[] = {{layer.m_pCamera, {"見回す", "接写", "近くで回転"}},
               {layer.m_pInput, {"キャプチャデバイス", "ファイナルミキサー"}}};
  for (const auto& e : enums) {
    ASSERT_EQ(e.value->GetCandidacyCount(), e.candidates.size());
    for (std::size_t i = 0; i < e.candidates.size(); ++i)
      EXPECT_STREQ(e.value->GetCandidacy(static_cast<int>(i)), e.candidates[i]);
    EXPECT_FALSE(e.value->m_bBooleanType);
    for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(e.value->GetSelectedIndex(pos), 0);
  }
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pOpacity->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pSpeed->GetValue(pos), 0.5f);
  }
  EXPECT_EQ(layer.GetActionStatus(), 2);

  // the restore points both sources at the live picture; a new SetProperty clears them
  EXPECT_EQ(layer.m_pSource[0], engine->QueryPlugInCommunication("NOWTIMETEXTURE"));
  EXPECT_EQ(layer.m_pSource[1], layer.m_pSource[0]);
  EXPECT_EQ(Effect().m_dwShader, kShaderHandle);
  // A layer that was never restored keeps both sources null after SetProperty.
  CVym_StackPanel_Render fresh;
  fresh.SetProperty(nullptr);
  EXPECT_EQ(fresh.m_pSource[0], nullptr);
  EXPECT_EQ(fresh.m_pSource[1], nullptr);
}

// The second engine is initialised without StartEngine, so it holds no shader and the restore
// returns a negative result.
TEST_F(StackPanelFrames, RestoreWithoutTheShaderFailsAndInvalidateLetsTheBuffersGo) {
  CVym_StackPanel_Render bare;
  CQelRenderEngine other(dir.path().c_str(), "MSG");
  ASSERT_EQ(other.Initilization(nullptr), 0);
  bare.SetRenderEngine(&other);
  bare.SetProperty(nullptr);
  EXPECT_LT(bare.RestoreDeviceObjects(&device), 0);
  // The fixture layer's invalidate must drop the buffer that was pointed at vb.
  EXPECT_EQ(layer.InvalidateDeviceObjects(&device), 0);
  EXPECT_EQ(Effect().m_pDynamicVB, nullptr);
  // with no buffer the frame draws nothing and leaves the states as the others expect
  Frame(0);
  EXPECT_TRUE(device.drawn.empty());
  // With nothing drawn, the frame must still leave depth on, counter-clockwise culling and
  // blending off.
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), 0u);
}

// For each pos the test seeds 99, reads two rand draws to predict the first tile's cell, then
// seeds 99 again so ThrowTiles sees the same sequence; pos 0 is a 16 by 16 grid of 800 tiles, pos
// 1 is 5 by 5 with 100.
TEST(StackPanelEffect, ThrowPilesTilesOnRandomCellsStackedInDepth) {
  const struct {
    int pos, side, tiles;
  } rows[] = {{0, 16, 800}, {1, 5, 100}};
  CStackPanelEffect effect;
  for (const auto& row : rows) {
    win::srand(99);
    const int c = win::rand() % row.side, r = win::rand() % row.side;  // the first tile: column first
    win::srand(99);
    effect.ThrowTiles(row.pos);
    const float s = CStackPanelEffect::kTileSize[row.pos];
    // The tile size is the inverse of the side, so the grid spans the unit square.
    EXPECT_EQ(s * row.side, 1.0f);
    EXPECT_TRUE(effect.m_pTiles[row.pos][0] == D3DXVECTOR3(c * s, r * s, 0.0f)) << row.pos;
    const Piles piles = PilesOf(effect, row.pos);
    std::size_t total = 0, highest = 0;
    for (const auto& [cell, depths] : piles.depth) {
      EXPECT_GE(cell.first, 0);
      EXPECT_LT(cell.first, row.side);
      EXPECT_GE(cell.second, 0);
      EXPECT_LT(cell.second, row.side);
      // Each tile thrown onto a cell sits 0.05 deeper than the one before it.
      for (std::size_t k = 0; k < depths.size(); ++k) EXPECT_FLOAT_EQ(depths[k], 0.05f * k) << row.pos;
      total += depths.size();
      highest = std::max(highest, depths.size());
    }
    EXPECT_EQ(total, static_cast<std::size_t>(row.tiles));
    // Certain in both cases: 800 tiles on 256 cells, or 100 on 25, average more than 3 per cell,
    // so some pile holds at least 4.
    EXPECT_GE(highest, 3u);
  }
  // 800 tiles on 256 cells leave some cells empty
  EXPECT_LT(PilesOf(effect, 0).depth.size(), 256u);
}

TEST(StackPanelEffect, BeatClockWaitsForSoundAndTheCameraForLevel) {
  CStackPanelEffect effect;
  effect.m_fTempo = 120.0f;  // a beat every 0.5 s
  const std::vector<D3DXVECTOR3> first(effect.m_pTiles[0], effect.m_pTiles[0] + 800);
  auto same = [&] { return std::equal(first.begin(), first.end(), effect.m_pTiles[0]); };

  // silence: the clock runs but the pile stays and the camera stands
  for (int i = 0; i < 40; ++i) effect.FrameMove(0, nullptr, 0.0f, 0.1f);
  // Forty frames of 0.1 s reach 4.0, well past the 0.5 s beat, yet with level 0 there is no throw
  // and the clock is not reset.
  EXPECT_NEAR(effect.m_fTime[0], 4.0f, 1e-4f);
  EXPECT_TRUE(same());
  EXPECT_EQ(effect.m_fAngle[0], 0.0f);

  // the first loud frame past the beat throws and restarts the clock; the angle follows
  effect.m_fSoundLevel = 0.5f;
  // The clock is at 4.1, past the beat, and 0.5 is above the 0.1 threshold, so this frame throws
  // and zeroes the clock.
  effect.FrameMove(0, nullptr, 0.0f, 0.1f);
  EXPECT_EQ(effect.m_fLevel[0], 0.5f);
  EXPECT_EQ(effect.m_fTime[0], 0.0f);
  EXPECT_FALSE(same());
  // One loud frame gives 0.5 × 0.5 × 0.1 × 5 = 0.125.
  EXPECT_FLOAT_EQ(effect.m_fAngle[0], 0.5f * 0.5f * 0.1f * 5.0f);
  // pos 1 keeps its own pile, clock and follower
  EXPECT_EQ(effect.m_fLevel[1], 0.0f);

  // the follower falls by 1 - 2 x elapsed, and not below 0
  effect.m_fSoundLevel = 0.0f;
  // 0.5 × (1 − 2 × 0.25) = 0.25.
  effect.FrameMove(0, nullptr, 0.0f, 0.25f);
  EXPECT_FLOAT_EQ(effect.m_fLevel[0], 0.25f);
  effect.FrameMove(0, nullptr, 0.0f, 0.75f);  // 0.25 + 0.75 past the beat, but level 0
  // The factor 1 − 2 × 0.75 = −0.5 would make the level negative, so it is clamped to 0; the clock
  // reaches 0.25 + 0.75 = 1.0 without a throw.
  EXPECT_EQ(effect.m_fLevel[0], 0.0f);
  EXPECT_NEAR(effect.m_fTime[0], 1.0f, 1e-6f);

  // a level no louder than 0.1 never throws
  effect.m_fSoundLevel = 0.1f;
  const std::vector<D3DXVECTOR3> quiet(effect.m_pTiles[0], effect.m_pTiles[0] + 800);
  // The threshold is strict, so a level of exactly 0.1 leaves the pile as it was.
  effect.FrameMove(0, nullptr, 0.0f, 0.1f);
  EXPECT_TRUE(std::equal(quiet.begin(), quiet.end(), effect.m_pTiles[0]));

  // a tempo of 0 means no beat, and nothing breaks
  effect.m_fTempo = 0.0f;
  effect.m_fSoundLevel = 1.0f;
  // Even a 5 s frame at full level must not throw while there is no tempo.
  effect.FrameMove(0, nullptr, 0.0f, 5.0f);
  EXPECT_TRUE(std::equal(quiet.begin(), quiet.end(), effect.m_pTiles[0]));
}

TEST_F(StackPanelFrames, TilesShowTheirPieceOfThePictureMirroredAndPartlySeen) {
  FakeTexture output(8, 8, D3DFMT_A8R8G8B8), preview(8, 8, D3DFMT_A8R8G8B8);
  CQel_PlugInCommValue* final = engine->QueryPlugInCommunication("FINALMIXEROUT");
  final->SetData(0, engine->TextureToCommData(&output));
  final->SetData(1, engine->TextureToCommData(&preview));
  layer.m_pInput->SetValue(1, 1);
  layer.m_pOpacity->SetValue(1, 0.75f);
  // Preset to 0.5 so the test can show that the final mixer input puts both extents back to 1.
  Effect().m_fUExtent[1] = Effect().m_fVExtent[1] = 0.5f;  // as the capture device left them
  // A tile at x 0.2, y 0.4 of size 0.2 (side 5) spans x 0.2 to 0.4 and, scaled by 0.75, y 0.3 to
  // 0.45; u = 1 − x gives 0.8 to 0.6 and v = 1 − y gives 0.6 to 0.4, so both are mirrored.
  Effect().m_pTiles[1][0] = D3DXVECTOR3(0.2f, 0.4f, 0.1f);
  Frame(1);
  // the final output maps the whole texture; the texture is the one published for pos 0
  EXPECT_EQ(Effect().m_fUExtent[1], 1.0f);
  EXPECT_EQ(Effect().m_fVExtent[1], 1.0f);
  EXPECT_EQ(layer.m_pSource[1], final);
  ASSERT_EQ(device.drawn.size(), 1u);
  const paneltest::PrimitiveDevice::Draw& draw = device.drawn[0];
  EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
  // 100 tiles of two triangles each; pos 0 below gives 800 × 2 = 1600.
  EXPECT_EQ(draw.count, 200u);
  EXPECT_EQ(draw.at.texture, &output);
  EXPECT_EQ(draw.at.vertexShader, kShaderHandle);
  EXPECT_EQ(device.streamStride, 32u);
  // The colour constant carries red 1 and alpha equal to the opacity of 0.75.
  const float* c25 = &draw.at.constants[SHADER_CV_COLOR * 4];
  EXPECT_EQ(c25[0], 1.0f);
  EXPECT_EQ(c25[3], 0.75f);

  const struct {
    float x, y, u, v;
  } corners[6] = {{0.2f, 0.3f, 0.8f, 0.6f}, {0.2f, 0.45f, 0.8f, 0.4f}, {0.4f, 0.45f, 0.6f, 0.4f},
                  {0.2f, 0.3f, 0.8f, 0.6f}, {0.4f, 0.45f, 0.6f, 0.4f}, {0.4f, 0.3f, 0.6f, 0.6f}};
  const Vertex* v = Tiles(draw);
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].p.x, corners[i].x) << i;
    EXPECT_FLOAT_EQ(v[i].p.y, corners[i].y) << i;
    EXPECT_FLOAT_EQ(v[i].p.z, 0.1f) << i;
    EXPECT_FLOAT_EQ(v[i].tu, corners[i].u) << i;
    EXPECT_FLOAT_EQ(v[i].tv, corners[i].v) << i;
  }

  // the capture device: its source, and the manager's share of the texture
  FakeTexture live(8, 8, D3DFMT_A8R8G8B8);
  CQel_PlugInCommValue* now = engine->QueryPlugInCommunication("NOWTIMETEXTURE");
  now->SetData(0, engine->TextureToCommData(&live));
  float u = 0, w = 0;
  // For the capture device, pos 0 must take its extents from the capture manager's UV share.
  engine->GetCaptureMovieManager()->GetUV(u, w);
  layer.m_pInput->SetValue(0, 0);
  Frame(0);
  ASSERT_EQ(device.drawn.size(), 2u);
  EXPECT_EQ(device.drawn[1].count, 1600u);
  EXPECT_EQ(device.drawn[1].at.texture, &live);
  EXPECT_EQ(Effect().m_fUExtent[0], u);
  EXPECT_EQ(Effect().m_fVExtent[0], w);
}

TEST_F(StackPanelFrames, CamerasCircleTheCentreOfThePicture) {
  // A fixed angle is used; frames of zero elapsed time leave it untouched, so each eye can be
  // checked against its formula.
  const float a = 1.3f;
  const struct {
    int camera;
    D3DXVECTOR3 eye;
  } rows[] = {{0, {1.25f, 2.5f * std::sin(0.7f * a), 2.5f * std::cos(0.57f * a)}},
              {1, {0.0f, 0.0f, 0.5f * std::sin(0.7f * a) + 1.0f}},
              {2, {0.3f * std::sin(a), 0.9f * std::cos(0.3f * a), 0.3f * std::cos(a)}}};
  D3DXMATRIXA16 projection, identity;
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  D3DXMatrixIdentity(&identity);
  for (const auto& row : rows) {
    layer.m_pCamera->SetValue(0, row.camera);
    Effect().m_fAngle[0] = a;
    device.drawn.clear();
    Frame(0, 0.0f);  // silence: the angle stays
    ASSERT_EQ(device.drawn.size(), 1u);
    EXPECT_TRUE(Effect().m_vEye[0] == row.eye) << row.camera;
    // The camera looks at (0.5, 0.375, 0), which is the centre of the 1 by 0.75 picture.
    EXPECT_TRUE(Effect().m_vLookAt[0] == D3DXVECTOR3(0.5f, 0.375f, 0.0f));
    D3DXMATRIXA16 view, wvp;
    const D3DXVECTOR3 at(0.5f, 0.375f, 0.0f), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &row.eye, &at, &up);
    // The shader constant must match the combined identity world, the look-at view and the π/6,
    // 4:3 projection to within 1e-4.
    CDX8Shader::Make_WORLDVIEWPROJ(wvp, identity, view, projection);
    for (int k = 0; k < 16; ++k)
      EXPECT_NEAR(device.drawn[0].at.constants[SHADER_CV_WORLDVIEWPROJ * 4 + k], static_cast<const float*>(wvp)[k], 1e-4f)
          << row.camera << " element " << k;
  }

  // states at the draw and after it
  const paneltest::PrimitiveDevice::Draw& draw = device.drawn[0];
  // During the draw, tiles are alpha-blended with no culling and no depth test or write.
  const std::map<D3DRENDERSTATETYPE, DWORD> render = {
      {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_ZENABLE, 0}, {D3DRS_ZWRITEENABLE, 0}};
  for (const auto& [state, value] : render) EXPECT_EQ(draw.at.render.at(state), value) << state;
  const std::map<D3DTEXTURESTAGESTATETYPE, DWORD> stage = {
      {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},   {D3DTSS_COLOROP, D3DTOP_MODULATE},
      {D3DTSS_COLORARG1, D3DTA_TEXTURE},  {D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP}, {D3DTSS_MIPFILTER, D3DTEXF_LINEAR}};
  for (const auto& [type, value] : stage) EXPECT_EQ(draw.at.stage.at({0, type}), value) << type;
  // After the draw, blending, depth and culling are back to the defaults and the texture and pixel
  // shader are cleared.
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.now.texture, nullptr);
  EXPECT_EQ(device.pixelShader, 0u);
}

// The tempo comes from the engine's BPM and the speed and camera come from the values of pos 1;
// with no sound the level stays 0.
TEST_F(StackPanelFrames, FrameTakesTheSoundAndTempoOfTheEngine) {
  engine->SetBPM(60);
  layer.m_pSpeed->SetValue(1, 0.25f);
  layer.m_pCamera->SetValue(1, 2);
  Frame(1);
  EXPECT_EQ(Effect().m_fTempo, 60.0f);
  EXPECT_EQ(Effect().m_fSpeed[1], 0.25f);
  EXPECT_EQ(Effect().m_iCamera[1], 2);
  EXPECT_EQ(Effect().m_fSoundLevel, 0.0f);
  // without a device the clocks still run
  EXPECT_EQ(layer.Render(1, nullptr, nullptr, 0.0f, 0.5f), 0);
  // 0.05 from the first frame plus 0.5 from this one.
  EXPECT_NEAR(Effect().m_fTime[1], 0.55f, 1e-6f);
}

}  // namespace
