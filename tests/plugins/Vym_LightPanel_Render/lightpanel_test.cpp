// The light panel layer on a recording device: its values, panels lit at random and fading,
// the picture they show, the light bars and the grid, and the states it leaves.
#include <cmath>
#include <memory>
#include <vector>

#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_ColorValue.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_LightPanel_Render.h"
#include "panel_device.h"
#include "win/crt.h"

namespace {

using layertest::FakeTexture;
using Vertex = CDX8w52PrimObjectTexVertex;
using Panel = CVym_LightPanel_Render::Panel;

// Shader key that StartEngine registers in the engine under kFlatHandle; the tests expect the
// restored layer to hold kFlatHandle and every panel and bar draw to bind it as its vertex shader.
const char* const kFlatBillboard = "6A0ED57E-E437-43d8-A336-B64E17CDE38B";
constexpr DWORD kFlatHandle = 17;

// Rebuilds world x view x projection with the shader helper and compares it, with a tolerance of
// 1e-4, to the 16 floats recorded from register SHADER_CV_WORLDVIEWPROJ (four floats per
// register), naming the first element that differs.
testing::AssertionResult SameTransform(const std::vector<float>& constants, const D3DXMATRIXA16& world,
                                       const D3DXMATRIXA16& view, const D3DXMATRIXA16& projection) {
  D3DXMATRIXA16 wvp;
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, projection);
  for (int k = 0; k < 16; ++k)
    if (std::abs(constants[SHADER_CV_WORLDVIEWPROJ * 4 + k] - static_cast<const float*>(wvp)[k]) > 1e-4f)
      return testing::AssertionFailure() << "element " << k << ": " << constants[SHADER_CV_WORLDVIEWPROJ * 4 + k]
                                         << " against " << static_cast<const float*>(wvp)[k];
  return testing::AssertionSuccess();
}

// world = translation x board scaling (1/11, 1/11, 1)
D3DXMATRIXA16 OnBoard(const D3DXVECTOR3& at) {
  D3DXMATRIXA16 t, s, w;
  D3DXMatrixTranslation(&t, at.x, at.y, at.z);
  D3DXMatrixScaling(&s, 1.0f / 11.0f, 1.0f / 11.0f, 1.0f);
  // D3DXMatrixMultiply(t, s) is t then s for row vectors, so a point moves first and is then
  // scaled: centre (-10, -10, 0) lands at (-10/11, -10/11, 0).
  D3DXMatrixMultiply(&w, &t, &s);
  return w;
}

// A seed whose first rand() lights a panel at a birth rate of 1 (below 0.05 x 32767) and whose
// following rand()s pick the cells the predicate wants.
template <typename Want>
unsigned SeedFor(Want want) {
  // The draws are replayed in the layer's order: one rand() for the birth roll, then three cell
  // picks taken modulo 121; a seed that fails the roll or the predicate is skipped.
  for (unsigned seed = 1; seed < 2000000; ++seed) {
    win::srand(seed);
    if (win::rand() >= 1638) continue;
    const int k1 = win::rand() % 121, k2 = win::rand() % 121, k3 = win::rand() % 121;
    if (want(k1, k2, k3)) return seed;
  }
  // Ends the test with a failure instead of searching forever, and hands back seed 1 so the caller
  // still runs.
  ADD_FAILURE() << "no seed found";
  return 1;
}

// Engine and recording device with the flat billboard registered; the layer is bound to the
// engine, restored on the device, then given the fixture's dynamic buffers.
class LightPanelFrames : public paneltest::EngineAndDevice {
 protected:
  void SetUp() override {
    StartEngine(sizeof(Vertex), kFlatBillboard, kFlatHandle);
    layer.SetRenderEngine(engine.get());
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // Assigned after the restore, so the frames write into the fixture's buffers, whose bytes
    // Buffer() reads back.
    layer.m_pDynamicVB = vb.get();
    layer.m_pDynamicIB = ib.get();
  }
  void Frame(int pos, float elapsed = 0.05f) { ASSERT_EQ(layer.Render(pos, &device, nullptr, 0.0f, elapsed), 0); }
  // Drops the indexed draws, their state snapshots and the non-indexed draws, so the next frame is
  // counted on its own.
  void ClearRecord() {
    device.draws.clear();
    device.atDraw.clear();
    device.drawn.clear();
  }
  // Lights cell k as if it had just been picked, with the bars run d.
  void Light(int k, float life, float d = 0.0f) {
    // Cell k sits in column k % 11 and row k / 11 of an 11 x 11 board at (2 (col - 5), 2 (row -
    // 5)): k = 60 is (0, 0), k = 0 is (-10, -10). The two column bars start 1 to either side on
    // the bottom and top edges, the two row bars 1 above and below on the left and right edges.
    Panel& p = layer.m_Panel[k];
    const float x = static_cast<float>(k % 11 - 5) * 2.0f, y = static_cast<float>(k / 11 - 5) * 2.0f;
    p.m_fLife = life;
    p.m_fTravel = d;
    p.m_vCenter = D3DXVECTOR3(x, y, 0);
    p.m_vStart[0] = D3DXVECTOR3(x + 1, -10, 0);
    p.m_vStart[1] = D3DXVECTOR3(x - 1, 10, 0);
    p.m_vStart[2] = D3DXVECTOR3(-10, y + 1, 0);
    p.m_vStart[3] = D3DXVECTOR3(10, y - 1, 0);
  }
  int LitCount() const {
    int lit = 0;
    // A life of zero or more counts as lit; a negative life is dark.
    for (const Panel& p : layer.m_Panel) lit += p.m_fLife >= 0.0f;
    return lit;
  }
  const Vertex* Buffer() const { return VertexAt<Vertex>(0); }

  CVym_LightPanel_Render layer;
};

TEST_F(LightPanelFrames, ValuesOfTheActionGroup) {
  CQelParameter* action = layer.QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  ASSERT_EQ(action->GetValueNum(), 7);
  const struct {
    const char* name;
    BYTE kind;
  } rows[] = {{"入力", 2},         {"ライン色", 3}, {"回転速度", 1},  {"パネル発生率", 1},
              {"パネル減衰率", 1}, {"カメラ", 2},   {"伝送ｴﾌｪｸﾄ", 2}};
  // Order, names and kind codes of the seven parameters are checked; the kind codes are compared
  // only as raw numbers.
  for (int i = 0; i < 7; ++i) {
    EXPECT_STREQ(action->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(action->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  const struct {
    CQel_EnumValue* value;
    std::vector<const char*> candidates;
    int selected;
    bool boolean;
  } enums[] = {{layer.m_pInput, {"キャプチャデバイス", "ファイナルミキサー"}, 0, false},
               {layer.m_pCamera, {"離れた所から見渡す", "真中から周りを見渡す"}, 0, false},
               {layer.m_pTransmission, {"no", "yes"}, 1, true}};
  // Transmission is the only boolean one and the only one that starts on index 1; the others start
  // on 0 at both pos.
  for (const auto& e : enums) {
    ASSERT_EQ(e.value->GetCandidacyCount(), e.candidates.size());
    for (std::size_t i = 0; i < e.candidates.size(); ++i)
      EXPECT_STREQ(e.value->GetCandidacy(static_cast<int>(i)), e.candidates[i]);
    EXPECT_EQ(e.value->m_bBooleanType, e.boolean) << e.candidates[0];
    for (int pos = 0; pos < 2; ++pos) EXPECT_EQ(e.value->GetSelectedIndex(pos), e.selected);
  }
  // Defaults at both pos: white line colour with alpha 0, and 0.5 for speed, birth rate and decay
  // rate.
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_TRUE(layer.m_pLineColor->GetColor(pos) == D3DXCOLOR(1, 1, 1, 0));
    for (CQel_FloatValue* f : {layer.m_pSpeed, layer.m_pBirthRate, layer.m_pDecayRate}) EXPECT_EQ(f->GetValue(pos), 0.5f);
  }
}

TEST_F(LightPanelFrames, RestoreDarkensTheBoardAndRestartsTheCameras) {
  Light(3, 1.0f);
  layer.m_fCameraAngle[0] = layer.m_fCameraAngle[1] = 2.0f;
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
  EXPECT_EQ(LitCount(), 0);
  EXPECT_EQ(layer.m_fCameraAngle[0], 0.0f);
  EXPECT_EQ(layer.m_fCameraAngle[1], 0.0f);
  EXPECT_EQ(layer.m_dwFlatBillboardVS, kFlatHandle);
  D3DXMATRIXA16 projection;
  // The expected projection is built with the same arguments: aspect 4:3, near plane 0.1, far
  // plane 500.
  D3DXMatrixPerspectiveFovLH(&projection, 1.4959966f, 4.0f / 3.0f, 0.1f, 500.0f);
  EXPECT_TRUE(layer.m_matProjection == projection);

  // without the shader in the registry the restore fails as it is told
  CVym_LightPanel_Render bare;
  // A second engine whose registry never got the flat billboard, so the layer's restore has no
  // shader handle to find.
  CQelRenderEngine other(dir.path().c_str(), "MSG");
  ASSERT_EQ(other.Initilization(nullptr), 0);
  bare.SetRenderEngine(&other);
  bare.SetProperty(nullptr);
  EXPECT_LT(bare.RestoreDeviceObjects(&device), 0);
}

TEST_F(LightPanelFrames, PickedPanelSitsOnItsCellWithItsBarsAtTheEdges) {
  layer.m_pBirthRate->SetValue(0, 1.0f);
  const struct {
    int k;
    D3DXVECTOR3 centre, start[4];
  } cells[] = {
      {0, {-10, -10, 0}, {{-9, -10, 0}, {-11, 10, 0}, {-10, -9, 0}, {10, -11, 0}}},
      {60, {0, 0, 0}, {{1, -10, 0}, {-1, 10, 0}, {-10, 1, 0}, {10, -1, 0}}},
      {10, {10, -10, 0}, {{11, -10, 0}, {9, 10, 0}, {-10, -9, 0}, {10, -11, 0}}},
      {120, {10, 10, 0}, {{11, -10, 0}, {9, 10, 0}, {-10, 11, 0}, {10, 9, 0}}},
  };
  for (const auto& cell : cells) {
    // Covers two corners, the centre and the far corner, so the bar starts are checked against
    // every edge.
    const unsigned seed = SeedFor([&](int k1, int, int) { return k1 == cell.k; });
    // The restore darkens the board first, then every other cell is lit so cell.k is the only dark
    // record.
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    for (int k = 0; k < 121; ++k)
      if (k != cell.k) Light(k, 0.5f);
    Panel& dark = layer.m_Panel[cell.k];  // the one dark record rolls, and its first try finds it
    dark.m_fLife = -1.0f;
    dark.m_fTravel = 9.0f;
    // Leftover values in every field show that the pick overwrites each of them.
    dark.m_vCenter = dark.m_vStart[0] = dark.m_vStart[1] = dark.m_vStart[2] = dark.m_vStart[3] = D3DXVECTOR3(0, 0, 5);
    // Seeding just before the frame makes the layer draw the same numbers SeedFor saw; elapsed 0
    // keeps the new life at exactly 0.
    win::srand(seed);
    Frame(0, 0.0f);
    const Panel& p = layer.m_Panel[cell.k];
    EXPECT_EQ(p.m_fLife, 0.0f) << cell.k;
    EXPECT_EQ(p.m_fTravel, 0.0f);
    EXPECT_TRUE(p.m_vCenter == cell.centre) << cell.k;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(p.m_vStart[i] == cell.start[i]) << cell.k << " start " << i;
  }
}

TEST_F(LightPanelFrames, PickTriesThreeCellsForADarkOneAndThenTakesTheLast) {
  layer.m_pBirthRate->SetValue(0, 1.0f);
  // every panel lit but record 0, which rolls; the second try finds it dark
  const unsigned second = SeedFor([](int k1, int k2, int) { return k1 != 0 && k2 == 0; });
  for (int k = 0; k < 121; ++k) Light(k, 0.5f, 3.0f);
  layer.m_Panel[0].m_fLife = -1.0f;
  win::srand(second);
  // Replays the seed past the birth roll to learn the first pick, a lit cell that must keep its
  // life of 0.5, since elapsed 0 ages nothing.
  win::rand();
  const int k1 = win::rand() % 121;
  // Seeded again so the frame sees the sequence from its start.
  win::srand(second);
  Frame(0, 0.0f);
  EXPECT_EQ(layer.m_Panel[0].m_fLife, 0.0f);
  EXPECT_EQ(layer.m_Panel[k1].m_fLife, 0.5f);
  EXPECT_EQ(LitCount(), 121);

  // no try finds a dark one: the third cell starts again although it was lit
  int k3 = 0;
  // The lambda keeps each third pick, so after the search k3 holds the found seed's third cell.
  const unsigned third = SeedFor([&](int a, int b, int c) {
    k3 = c;
    return a != 0 && b != 0 && c != 0;
  });
  for (int k = 0; k < 121; ++k) Light(k, 0.5f, 3.0f);
  layer.m_Panel[0].m_fLife = -1.0f;
  win::srand(third);
  Frame(0, 0.0f);
  // Record 0 stays dark and the third pick is restarted at life 0 and travel 0, so 120 of the 121
  // stay lit.
  EXPECT_EQ(layer.m_Panel[0].m_fLife, -1.0f);
  EXPECT_EQ(layer.m_Panel[k3].m_fLife, 0.0f);
  EXPECT_EQ(layer.m_Panel[k3].m_fTravel, 0.0f);
  EXPECT_EQ(LitCount(), 120);
}

TEST_F(LightPanelFrames, NoBirthRateLightsNothingAndLitPanelsFadeOutWithTheirBarsRunning) {
  layer.m_pBirthRate->SetValue(1, 0.0f);
  layer.m_pDecayRate->SetValue(1, 0.25f);  // life grows by elapsed / 2
  Light(40, 0.0f);
  for (int i = 0; i < 8; ++i) Frame(1, 1.0f);
  // Eight frames of 1 s at half a unit each give exactly 4; the panel is still lit at that value.
  EXPECT_EQ(layer.m_Panel[40].m_fLife, 4.0f);  // lit to the end of the span
  // 240 after 8 s of frames, 30 per second of elapsed time in this setup.
  EXPECT_EQ(layer.m_Panel[40].m_fTravel, 240.0f);  // far past the board
  EXPECT_EQ(LitCount(), 1);
  // Half a second more takes life past 4 and the panel goes dark.
  Frame(1, 0.5f);
  EXPECT_LT(layer.m_Panel[40].m_fLife, 0.0f);
  // At pos 1 with birth rate 0, 200 frames of 0.05 s light nothing.
  for (int i = 0; i < 200; ++i) Frame(1);
  EXPECT_EQ(LitCount(), 0);

  // the rate of the pos drawn counts: pos 0 keeps its default and lights panels
  for (int i = 0; i < 20; ++i) Frame(0);
  EXPECT_GT(LitCount(), 0);
}

TEST_F(LightPanelFrames, LitPanelsShowTheFinalOutputBrightestWhenNew) {
  FakeTexture output(8, 8, D3DFMT_A8R8G8B8);
  // The final output texture goes into the FINALMIXEROUT value, and input index 1 has the layer
  // read from it.
  CQel_PlugInCommValue* final = engine->QueryPlugInCommunication("FINALMIXEROUT");
  ASSERT_NE(final, nullptr);
  final->SetData(0, engine->TextureToCommData(&output));
  layer.m_pInput->SetValue(1, 1);
  layer.m_pBirthRate->SetValue(1, 0.0f);
  // Transmission off leaves out the bars and speed 0 holds the camera at (0, 0, -1), so each lit
  // panel is one draw.
  layer.m_pTransmission->SetValue(1, 0);
  layer.m_pSpeed->SetValue(1, 0.0f);
  Light(0, 0.0f);
  Light(60, 3.0f);
  Frame(1, 0.0f);
  ASSERT_EQ(device.draws.size(), 2u);
  const D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIXA16 view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // Life 0 gives 2 x (1 - 0) = 2, life 3 gives 2 x (1 - 0.75) = 0.5; all four colour components
  // carry the factor. Records are drawn in index order, cell 0 before cell 60.
  const float factor[2] = {2.0f, 0.5f};  // 2 x (1 - life / 4)
  const D3DXVECTOR3 centre[2] = {{-10, -10, 0}, {0, 0, 0}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(device.draws[i].primCount, 2u);
    EXPECT_EQ(device.draws[i].numVertices, 4u);
    EXPECT_EQ(device.atDraw[i].texture, &output);
    EXPECT_EQ(device.atDraw[i].vertexShader, kFlatHandle);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(device.atDraw[i].constants[SHADER_CV_COLOR * 4 + c], factor[i]);
    EXPECT_TRUE(SameTransform(device.atDraw[i].constants, OnBoard(centre[i]), view, layer.m_matProjection)) << i;
  }
  // the whole picture on a 2 x 2 plane, 20-byte vertices
  EXPECT_EQ(device.streamStride, 20u);
  // Position (12 bytes) plus u and v (8 bytes); the quad reaches 1 in x, u and v, and lies flat at
  // z 0.
  const Vertex* quad = Buffer() + device.baseVertex;
  float uMax = 0, vMax = 0, xMax = 0;
  for (int i = 0; i < 4; ++i) {
    uMax = std::max(uMax, quad[i].tu);
    vMax = std::max(vMax, quad[i].tv);
    xMax = std::max(xMax, quad[i].p.x);
    EXPECT_EQ(quad[i].p.z, 0.0f);
  }
  EXPECT_EQ(uMax, 1.0f);
  EXPECT_EQ(vMax, 1.0f);
  EXPECT_EQ(xMax, 1.0f);

  // The first panel draw's stage states: texture colour modulated, alpha from the diffuse, clamped
  // addressing and linear minification.
  const std::map<D3DTEXTURESTAGESTATETYPE, DWORD> stage = {
      {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},  {D3DTSS_COLOROP, D3DTOP_MODULATE},
      {D3DTSS_COLORARG1, D3DTA_TEXTURE},  {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DTSS_MINFILTER, D3DTEXF_LINEAR}};
  for (const auto& [type, value] : stage) EXPECT_EQ(device.atDraw[0].stage.at({0, type}), value) << type;
  // Depth off and alpha blending on, with nothing culled, while panels are drawn.
  const std::map<D3DRENDERSTATETYPE, DWORD> render = {
      {D3DRS_ZENABLE, 0}, {D3DRS_ZWRITEENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_CULLMODE, D3DCULL_NONE}};
  for (const auto& [state, value] : render) EXPECT_EQ(device.atDraw[0].render.at(state), value) << state;

  // what the layer leaves behind
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_FILLMODE), static_cast<DWORD>(D3DFILL_SOLID));
  EXPECT_EQ(device.now.texture, nullptr);
}

TEST_F(LightPanelFrames, BarsRunAlongTheRowAndColumnOfEachLitPanel) {
  layer.m_pBirthRate->SetValue(0, 0.0f);
  layer.m_pInput->SetValue(0, 1);
  layer.m_pLineColor->SetColor(0, D3DXCOLOR(0.25f, 0.5f, 0.75f, 0.0f));
  // Each bar moves from its start toward the far edge by the travel: (1, -10) becomes (1, -3),
  // (-1, 10) becomes (-1, 3), (-10, 1) becomes (-3, 1) and (10, -1) becomes (3, -1).
  Light(60, 1.0f, 7.0f);  // cell (5, 5): x = y = 0, bars run 7
  Frame(0, 0.0f);
  // one panel, two row bars, two column bars
  ASSERT_EQ(device.draws.size(), 5u);
  // Draw order is the two row bars, then the two column bars.
  const D3DXVECTOR3 at[4] = {{-3, 1, 0}, {3, -1, 0}, {1, -3, 0}, {-1, 3, 0}};
  D3DXMATRIXA16 view = layer.m_matView;
  for (int i = 0; i < 4; ++i) {
    const auto& draw = device.draws[1 + i];
    EXPECT_EQ(draw.numVertices, 24u);
    EXPECT_EQ(draw.primCount, 12u);
    EXPECT_EQ(device.atDraw[1 + i].texture, nullptr);
    EXPECT_EQ(device.atDraw[1 + i].stage.at({0, D3DTSS_COLOROP}), static_cast<DWORD>(D3DTOP_SELECTARG2));
    EXPECT_TRUE(SameTransform(device.atDraw[1 + i].constants, OnBoard(at[i]), view, layer.m_matProjection)) << i;
    const float* c = &device.atDraw[1 + i].constants[SHADER_CV_COLOR * 4];
    EXPECT_EQ(c[0], 0.25f);
    EXPECT_EQ(c[2], 0.75f);
    EXPECT_EQ(c[3], 1.0f);  // the line colour shows whatever its own alpha
  }
  // the row bars are long in x, the column bars in y
  const Vertex* column = Buffer() + device.baseVertex;
  float xSpan = 0, ySpan = 0;
  for (int i = 0; i < 24; ++i) {
    xSpan = std::max(xSpan, column[i].p.x);
    ySpan = std::max(ySpan, column[i].p.y);
  }
  // Largest half-width 0.005 across x and half-length 0.5 along y, before the 1/11 board scaling.
  EXPECT_FLOAT_EQ(xSpan, 0.005f);
  EXPECT_FLOAT_EQ(ySpan, 0.5f);

  // "no": the panel alone
  layer.m_pTransmission->SetValue(0, 0);
  ClearRecord();
  Frame(0, 0.0f);
  EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(LightPanelFrames, GridLinesRunFarPastTheBoardWithoutItsScaling) {
  layer.m_pBirthRate->SetValue(0, 0.0f);
  Frame(0, 0.0f);
  // No indexed draws: the grid goes out as a single non-indexed line list.
  EXPECT_TRUE(device.draws.empty());  // a dark board draws only the grid
  ASSERT_EQ(device.drawn.size(), 1u);
  const auto& grid = device.drawn[0];
  EXPECT_EQ(grid.type, D3DPT_LINELIST);
  // 24 lines, the first 24 vertices for the 12 vertical lines and the next 24 for the 12
  // horizontal ones.
  EXPECT_EQ(grid.count, 24u);
  EXPECT_EQ(grid.at.render.at(D3DRS_FILLMODE), static_cast<DWORD>(D3DFILL_WIREFRAME));
  EXPECT_EQ(grid.at.render.at(D3DRS_EDGEANTIALIAS), 1u);
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  // Identity world: the grid is not scaled by 1/11 like the panels and bars.
  EXPECT_TRUE(SameTransform(grid.at.constants, identity, layer.m_matView, layer.m_matProjection));
  const Vertex* v = Buffer() + grid.start;
  for (int i = 0; i < 12; ++i) {
    // i = 0 gives -1 and i = 11 gives 1; each line runs from -12 to 12, far past the [-1, 1]
    // board.
    const float g = (i / 11.0f - 0.5f) * 2.0f;
    EXPECT_FLOAT_EQ(v[2 * i].p.x, g);
    EXPECT_EQ(v[2 * i].p.y, -12.0f);
    EXPECT_EQ(v[2 * i + 1].p.y, 12.0f);
    EXPECT_EQ(v[24 + 2 * i].p.x, -12.0f);
    EXPECT_FLOAT_EQ(v[24 + 2 * i + 1].p.y, g);
  }
  // Edge antialiasing, on while the grid is drawn, is off again after the frame.
  EXPECT_EQ(device.Render(D3DRS_EDGEANTIALIAS), 0u);
}

TEST_F(LightPanelFrames, CamerasOfBothPosTurnAtTheirOwnSpeed) {
  layer.m_pSpeed->SetValue(0, 0.2f);
  layer.m_pCamera->SetValue(1, 1);
  // The angle grows by speed x elapsed x 5.
  Frame(0, 1.0f);  // 0.2 x 1 x 5
  EXPECT_FLOAT_EQ(layer.m_fCameraAngle[0], 1.0f);
  D3DXMATRIXA16 view;
  // Camera index 0 at angle a = 1: the eye swings on (-1.45 sin 0.3a, -0.85 sin 0.5a, -cos 0.1a)
  // and looks at the origin.
  const D3DXVECTOR3 eye(-1.45f * std::sin(0.3f), -0.85f * std::sin(0.5f), -std::cos(0.1f)), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  EXPECT_TRUE(layer.m_matView == view);

  // Pos 1 keeps its default speed 0.5, and pos 0's angle stays at 1, so each pos turns its own
  // angle.
  Frame(1, 0.8f);  // 0.5 x 0.8 x 5: from the centre, looking around
  EXPECT_FLOAT_EQ(layer.m_fCameraAngle[1], 2.0f);
  EXPECT_FLOAT_EQ(layer.m_fCameraAngle[0], 1.0f);
  // Camera index 1 at angle a = 2: the eye stays at (0, 0, -0.1) and looks toward (sin a/2, cos
  // a/2, 0) with up (0, 0, -1).
  const D3DXVECTOR3 eye1(0, 0, -0.1f), at1(std::sin(1.0f), std::cos(1.0f), 0), up1(0, 0, -1);
  D3DXMatrixLookAtLH(&view, &eye1, &at1, &up1);
  EXPECT_TRUE(layer.m_matView == view);
}

TEST_F(LightPanelFrames, BuffersThatCannotTakeAFrameDrawNothingAndLeaveTheStates) {
  // With no vertex buffer the frame draws nothing, neither indexed nor line list, and leaves depth
  // on and blending off.
  layer.m_pDynamicVB = nullptr;  // lost with the device
  Light(5, 1.0f);
  Frame(0);
  EXPECT_TRUE(device.draws.empty());
  EXPECT_TRUE(device.drawn.empty());
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), 0u);
  // and without a device the board still ages
  EXPECT_EQ(layer.Render(0, nullptr, nullptr, 0.0f, 0.5f), 0);
  EXPECT_GT(layer.m_Panel[5].m_fLife, 1.0f);
}

}  // namespace
