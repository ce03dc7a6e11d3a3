// The movie particle layer: its values, the tile grid and its accelerations, the mirrored
// picture on the tiles, flight, return and freeze by the mouse, and its states and draws,
// driven on a recording device.
#include <cmath>
#include <vector>

#include "DX8ArcBall.h"
#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "TileParticleEffect.h"
#include "Vym_MovieParticle_Render.h"
#include "layer_device.h"
#include "live_picture_states.h"
#include "win/crt.h"

namespace {

using layertest::FakeTexture;
using Vertex = CDX8w52PrimObjectVertex;

// Registered in SetUp against handles 31, 32 and 33, in this order, before the layer's
// RestoreDeviceObjects runs.
const char* const kShaders[3] = {"B9DA6C2B-2366-4491-98CA-FC9F820F95CD", "ACBE82B2-561E-42e1-BD3D-43D269643CFE",
                                 "ABEA3AF0-503B-4d33-A6A4-ADCB2572150B"};
// PictureSourceStatesAndDraws expects the picture draws to bind this handle.
constexpr DWORD kNoLightHandle = 32;  // the second of 31, 32, 33

// The recording device, also recording non-indexed draws.
class ParticleDevice : public layertest::StateDevice {
 public:
  // One record per DrawPrimitive call. It sits at the same index in plain as that draw's snapshot
  // in atDraw, so a test can read both the matrix and the primitive count of the i-th draw.
  struct Draw {
    D3DPRIMITIVETYPE type;
    UINT start, count;
  };
  // Copies the current state along with the first 32 constant registers, 4 floats each, so 128
  // floats. The world-view-projection matrix can then be read as it was at that draw. The base's
  // constants must hold at least 128 floats. Nothing is drawn, and the call always returns D3D_OK.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    Snapshot shot = now;
    shot.constants.assign(constants.begin(), constants.begin() + 32 * 4);
    atDraw.push_back(std::move(shot));
    plain.push_back({type, start, count});
    return D3D_OK;
  }
  // Cleared by MovieFrames::Frame before each render, so it holds only the draws of the last
  // frame.
  std::vector<Draw> plain;
};

// Absolute tolerance per component. With the default, (0,0,0) and (0,0,2e-5) differ.
bool Same(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-5f) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

// Builds an engine in a temporary folder, restores the layer on the recording device, and wires
// fake pictures into the live and final comm values. Position 0 is the output and position 1 is
// the preview.
class MovieFrames : public testing::Test {
 protected:
  void SetUp() override {
    // A capture backend with no devices is set before the engine exists. TearDown clears it only
    // after the engine is gone.
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{}));
    engine = std::make_unique<CQelRenderEngine>(dir.path().c_str(), "MSG");
    ASSERT_EQ(engine->Initilization(nullptr), 0);
    // Room for 50000 vertices. The output grid needs 4096 tiles × 6 = 24576 of them.
    vb = std::make_unique<DX8DynamicVB>(&device, 0, 50000u * sizeof(Vertex));
    // The handles must be registered before the restore below, which fails without them.
    for (DWORD i = 0; i < 3; ++i) ASSERT_EQ(engine->RegisterVertexShaderHandle(kShaders[i], 31 + i), 0);
    layer.SetRenderEngine(engine.get());
    // Creates the layer's values, which QueryParameter, Render and the tests rely on.
    layer.SetProperty(nullptr);
    ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
    // Swaps in the test's buffer, whose fake bytes Tile reads. This must be redone after every
    // restore, as the last test does.
    Effect().m_pDynamicVB = vb.get();
    arcball = engine->GetArcBall();
    ASSERT_NE(arcball, nullptr);
    // The drag flag stands for the held button. Every test starts with it released.
    arcball->m_bDrag = 0;
    live = engine->QueryPlugInCommunication("NOWTIMETEXTURE");
    final = engine->QueryPlugInCommunication("FINALMIXEROUT");
    // Each fake texture's address becomes comm data. Tests later compare a draw's texture with
    // these addresses.
    live->SetData(0, engine->TextureToCommData(&liveOutput));
    live->SetData(1, engine->TextureToCommData(&livePreview));
    final->SetData(0, engine->TextureToCommData(&finalOutput));
    final->SetData(1, engine->TextureToCommData(&finalPreview));
  }
  // The buffer goes before the engine, and the capture backend is cleared last.
  void TearDown() override {
    vb.reset();
    engine.reset();
    DSoundSetCaptureBackend(nullptr);
  }

  CTileParticleEffect& Effect() { return *layer.m_pEffect; }
  // Clears both recordings so that they hold this frame only, then renders position pos. A nonzero
  // return fails the test.
  void Frame(int pos, float elapsed = 0.1f) {
    device.atDraw.clear();
    device.plain.clear();
    ASSERT_EQ(layer.Render(pos, &device, nullptr, 1.0f, elapsed), 0);
  }
  // Frames of 0.1 s; how many ran.
  void Frames(int pos, int count) {
    // Twenty calls make the two seconds of flight used below.
    for (int i = 0; i < count; ++i) Frame(pos);
  }
  // Where tile i of the last frame stands: its first corner.
  D3DXVECTOR3 Tile(int i) const {
    // Reads the vertex buffer's bytes from the effect's start vertex onward, six vertices per
    // tile. Only the last frame's writes are seen.
    const auto* fake = static_cast<testsupport::FakeVB*>(vb->m_pVB);
    return (reinterpret_cast<const Vertex*>(fake->bytes.data()) + layer.m_pEffect->m_dwStartVertex)[i * 6].p;
  }
  // Where tile i flies to at flight time t.
  D3DXVECTOR3 Flown(int pos, int i, float t) {
    const CTileParticleEffect& e = Effect();
    // Position = grid + a·t² + v·t. For example, a = (1,0,0), v = (2,0,0) and t = 0.5 give the
    // grid point plus (1.25,0,0).
    return e.m_vGrid[pos][i] + e.m_vAcceleration[pos][i] * (t * t) + e.m_vVelocity[pos][i] * t;
  }
  // Checks all tiles of pos at the default tolerance: 16 on the preview and 4096 on the output.
  bool OnGrid(int pos) {
    for (int i = 0; i < CTileParticleEffect::ParticleCount(pos); ++i)
      if (!Same(Tile(i), Effect().m_vGrid[pos][i])) return false;
    return true;
  }

  soundtest::TempDir dir;
  std::unique_ptr<CQelRenderEngine> engine;
  ParticleDevice device;
  std::unique_ptr<DX8DynamicVB> vb;
  FakeTexture liveOutput{8, 8, D3DFMT_A8R8G8B8}, livePreview{8, 8, D3DFMT_A8R8G8B8};
  FakeTexture finalOutput{8, 8, D3DFMT_A8R8G8B8}, finalPreview{8, 8, D3DFMT_A8R8G8B8};
  // Members are destroyed in reverse order, so the layer goes before the fake textures, the buffer
  // and the device.
  CVym_MovieParticle_Render layer;
  CDX8ArcBall* arcball = nullptr;
  CQel_PlugInCommValue* live = nullptr;
  CQel_PlugInCommValue* final = nullptr;
};

TEST(MovieParticleLayer, ValuesOfTheActionGroup) {
  CVym_MovieParticle_Render layer;
  // Checked before SetProperty creates any values.
  EXPECT_EQ(layer.GetActionStatus(), 1);
  layer.SetProperty(nullptr);
  CQelParameter* action = layer.QueryParameter("Action");
  ASSERT_NE(action, nullptr);
  // Six values, in the fixed order listed below.
  ASSERT_EQ(action->GetValueNum(), 6);
  const struct {
    CQelValueBase* value;
    const char* name;
  } order[] = {{layer.m_pType, "タイプ"}, {layer.m_pInput, "入力"}, {layer.m_pMouse, "マウス"},
               {layer.m_pStop, "停止"},   {layer.m_pSpeed, "速度"}, {layer.m_pStopPosition, "停止位置"}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(action->GetVariable(i), order[i].value) << i;
    EXPECT_STREQ(order[i].value->GetPropertyName(), order[i].name);
  }
  const struct {
    CQel_EnumValue* value;
    std::vector<const char*> candidates;
    bool boolean;
  } enums[] = {{layer.m_pType, {"爆発", "通過"}, false},
               {layer.m_pInput, {"キャプチャデバイス", "ファイナルミキサー"}, false},
               {layer.m_pMouse, {"離すと戻る", "離すと瞬時に戻る", "離すと止まる"}, false},
               {layer.m_pStop, {"no", "yes"}, true}};
  for (const auto& e : enums) {
    // Type and input have two candidates, the mouse value three and stop two. Only stop is
    // boolean, and both positions start at index 0.
    ASSERT_EQ(e.value->GetCandidacyCount(), e.candidates.size());
    for (std::size_t i = 0; i < e.candidates.size(); ++i)
      EXPECT_STREQ(e.value->GetCandidacy(static_cast<int>(i)), e.candidates[i]);
    EXPECT_EQ(e.value->IsBooleanType(), e.boolean) << e.candidates[0];
    EXPECT_EQ(e.value->GetSelectedIndex(0), 0);
    EXPECT_EQ(e.value->GetSelectedIndex(1), 0);
  }
  // Speed starts at 0.5 and the stop position at 0 on both positions.
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer.m_pSpeed->GetValue(pos), 0.5f);
    EXPECT_EQ(layer.m_pStopPosition->GetValue(pos), 0.0f);
  }
  EXPECT_EQ(layer.Render(0, nullptr, nullptr, 0.0f, 0.1f), 0);  // outside a tree: nothing
}

TEST(TileParticles, GridAndAccelerationsFromTheProcessGenerator) {
  CTileParticleEffect effect;
  // Position 0 starts with type 1, while the loop below sets position 1 itself.
  EXPECT_EQ(effect.m_byType[0], 1);
  // 64 × 64 tiles on the output and 4 × 4 on the preview.
  EXPECT_EQ(CTileParticleEffect::ParticleCount(0), 4096);
  EXPECT_EQ(CTileParticleEffect::ParticleCount(1), 16);
  for (BYTE type : {0, 1}) {
    effect.m_byType[1] = type;
    // The same seed before recording and before Regenerate makes draws equal the numbers
    // Regenerate takes.
    win::srand(4242);
    std::vector<int> draws(3 * 16);
    for (int& d : draws) d = win::rand();
    win::srand(4242);
    effect.Regenerate(1);
    int next = 0;
    for (int i = 0; i < 16; ++i) {
      const int r = i / 4, k = i % 4;
      // Column k and row r. For tile 6 (r = 1, k = 2): x = (2/3 − 0.5)·2 = 1/3 and y = (1/3 −
      // 0.5)·1.5 = −0.25.
      EXPECT_TRUE(Same(effect.m_vGrid[1][i], D3DXVECTOR3((k / 3.0f - 0.5f) * 2.0f, (r / 3.0f - 0.5f) * 1.5f, 0.0f))) << i;
      const D3DXVECTOR3& a = effect.m_vAcceleration[1][i];
      const D3DXVECTOR3& b = effect.m_vVelocity[1][i];
      if (type == 0) {
        // Type 0 takes three numbers per tile, z first, then y, then x, each scaled into [−2, 2].
        // The velocity is twice the acceleration.
        const float z = (draws[next] / 32767.0f - 0.5f) * 4.0f;
        const float y = (draws[next + 1] / 32767.0f - 0.5f) * 4.0f;
        const float x = (draws[next + 2] / 32767.0f - 0.5f) * 4.0f;
        next += 3;
        EXPECT_TRUE(Same(a, D3DXVECTOR3(x, y, z))) << i;
        EXPECT_TRUE(Same(b, 2.0f * a)) << i;
      } else {
        // Type 1 takes one number per tile, and only for depth. A draw of 0 gives −1 and a draw of
        // 32767 gives −5. There is no velocity.
        EXPECT_TRUE(Same(a, D3DXVECTOR3(0.0f, 0.0f, -1.0f - draws[next++] * 4.0f / 32767.0f))) << i;
        EXPECT_LE(a.z, -1.0f);
        EXPECT_GE(a.z, -5.0f);
        EXPECT_TRUE(Same(b, D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
      }
    }
  }
  // the output's grid spans the same width with 64 tiles a side
  effect.Regenerate(0);
  // Tile 63 is the last of row 0 and tile 4095 the last of row 63, so the output grid runs from −1
  // to 1 across and from −0.75 to 0.75 up.
  EXPECT_TRUE(Same(effect.m_vGrid[0][0], D3DXVECTOR3(-1.0f, -0.75f, 0.0f)));
  EXPECT_TRUE(Same(effect.m_vGrid[0][63], D3DXVECTOR3(1.0f, -0.75f, 0.0f)));
  EXPECT_TRUE(Same(effect.m_vGrid[0][4095], D3DXVECTOR3(1.0f, 0.75f, 0.0f)));
}

TEST(TileParticles, PictureIsMirroredLeftToRightOntoTheTiles) {
  CTileParticleEffect effect;
  effect.SetPictureExtents(1, 0.5f, 0.75f);
  // One tile's span in the grid's 0 to 1 coordinates.
  const float d = 1.0f / 3.0f;
  const struct {
    int tile;
    float bu, bv;
  } tiles[] = {{0, 0.0f, 0.0f}, {6, 2 * d, d}, {15, 1.0f, 1.0f}};
  // Corner offsets, in the same order as the six vertices checked below for tile 5.
  const float du[6] = {0, 1, 0, 0, 1, 1}, dv[6] = {0, 1, 1, 0, 0, 1};
  for (const auto& t : tiles)
    for (int c = 0; c < 6; ++c) {
      const float* uv = &effect.m_fTexCoord[1][(t.tile * 6 + c) * 2];
      // u = extent·(1 − corner). For tile 6, corner 0: u = 0.5·(1 − 2/3) = 1/6 and v = 0.75·(1 −
      // 1/3) = 0.5.
      EXPECT_NEAR(uv[0], 0.5f * (1.0f - (t.bu + du[c] * d)), 1e-6f) << t.tile << " corner " << c;
      EXPECT_NEAR(uv[1], 0.75f * (1.0f - (t.bv + dv[c] * d)), 1e-6f) << t.tile << " corner " << c;
    }
  // the lower-left tile takes the picture's lower right: u at its extent
  EXPECT_FLOAT_EQ(effect.m_fTexCoord[1][0], 0.5f);
  EXPECT_FLOAT_EQ(effect.m_fTexCoord[1][1], 0.75f);
}

TEST_F(MovieFrames, WithoutAButtonThreeCopiesStandStillOnTheGrid) {
  Frames(1, 5);
  // One draw per copy.
  ASSERT_EQ(device.plain.size(), 3u);
  EXPECT_TRUE(OnGrid(1));
  // tiles 2/3 wide and 1.5/3 high, as two triangles
  const auto* fake = static_cast<testsupport::FakeVB*>(vb->m_pVB);
  const Vertex* v = reinterpret_cast<const Vertex*>(fake->bytes.data()) + Effect().m_dwStartVertex;
  const D3DXVECTOR3 g = Effect().m_vGrid[1][5];
  // The grid's spacing: 2/3 across and 1.5/3 = 0.5 up.
  const float w = 2.0f / 3.0f, h = 0.5f;
  // Two triangles: (g, g+wh, g+h) and (g, g+w, g+wh).
  const D3DXVECTOR3 corners[6] = {g, g + D3DXVECTOR3(w, h, 0), g + D3DXVECTOR3(0, h, 0), g,
                                  g + D3DXVECTOR3(w, 0, 0), g + D3DXVECTOR3(w, h, 0)};
  for (int c = 0; c < 6; ++c) {
    EXPECT_TRUE(Same(v[5 * 6 + c].p, corners[c])) << c;
    // Every normal is zero.
    EXPECT_TRUE(Same(v[5 * 6 + c].n, D3DXVECTOR3(0, 0, 0)));
    EXPECT_EQ(v[5 * 6 + c].tu, Effect().m_fTexCoord[1][(5 * 6 + c) * 2]);
  }
  // the copies side by side: the origin of each at -2, 0 and 2 seen from 8 in front
  const float side = 2.0f * (1.0f / std::tan(D3DX_PI / 12.0f)) / (4.0f / 3.0f) / 8.0f;
  const float expected[3] = {-side, 0.0f, side};
  for (int i = 0; i < 3; ++i) {
    // The fourth entries of the first two rows over the last entry give the projected x and y of
    // the copy's origin.
    const float* c = device.atDraw[i].constants.data() + SHADER_CV_WORLDVIEWPROJ * 4;
    EXPECT_NEAR(c[3] / c[15], expected[i], 1e-4f) << i;
    EXPECT_NEAR(c[7] / c[15], 0.0f, 1e-5f);
    EXPECT_EQ(device.plain[i].type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(device.plain[i].start, Effect().m_dwStartVertex);
    // All three copies draw the same 32 triangles (16 tiles × 2) from the same start. Only the
    // matrix differs between them.
    EXPECT_EQ(device.plain[i].count, 32u);
  }
  Frame(0);
  ASSERT_EQ(device.plain.size(), 3u);
  // 4096 tiles × 2 triangles.
  EXPECT_EQ(device.plain[0].count, 8192u);
  EXPECT_TRUE(OnGrid(0));
}

TEST_F(MovieFrames, FlightOfTwoSecondsFliesBackInThreePointNine) {
  arcball->m_bDrag = 1;
  Frames(1, 20);  // two seconds held: t = 0.51 x 2
  EXPECT_NEAR(Effect().m_fFlight[1], 2.0f, 1e-4f);
  for (int i : {0, 7, 15}) EXPECT_TRUE(Same(Tile(i), Flown(1, i, 0.51f * 2.0f), 1e-4f)) << i;
  EXPECT_FALSE(OnGrid(1));
  const D3DXVECTOR3 left = Tile(7);

  arcball->m_bDrag = 0;
  Frames(1, 20);  // halfway back: two seconds of the 3.92
  ASSERT_TRUE(Effect().m_bReturning[1]);
  EXPECT_NEAR(Effect().m_fSavedFlight[1], 2.0f, 1e-4f);
  // The fraction of the way home after two seconds of return: 1.02/2 = 0.51. A full return takes
  // 2/0.51 ≈ 3.92 s, so the tiles are still out at 3.9 s and home at 4.0 s.
  const float e = 0.51f * 2.0f / 2.0f;
  EXPECT_TRUE(Same(Tile(7), (1.0f - e) * left + e * Effect().m_vGrid[1][7], 1e-4f));
  Frames(1, 19);  // 3.9 s
  EXPECT_TRUE(Effect().m_bReturning[1]);
  Frame(1);  // 4.0 s: home
  EXPECT_FALSE(Effect().m_bReturning[1]);
  EXPECT_EQ(Effect().m_fFlight[1], 0.0f);
  EXPECT_TRUE(OnGrid(1));
}

TEST_F(MovieFrames, ReleaseJumpsBackOrLeavesTheTilesWhereTheyAre) {
  // jump back: on the grid at once, with new accelerations
  layer.m_pMouse->SetValue(1, 1);
  arcball->m_bDrag = 1;
  Frames(1, 5);
  const D3DXVECTOR3 before = Effect().m_vAcceleration[1][3];
  arcball->m_bDrag = 0;
  Frame(1);
  EXPECT_TRUE(OnGrid(1));
  EXPECT_FALSE(Effect().m_bReturning[1]);
  // The jump back draws a new set of accelerations.
  EXPECT_FALSE(Same(Effect().m_vAcceleration[1][3], before));

  // stay: the tiles hold still until the next press, which flies on from there
  layer.m_pMouse->SetValue(1, 2);
  arcball->m_bDrag = 1;
  Frames(1, 5);
  const D3DXVECTOR3 held = Tile(3);
  arcball->m_bDrag = 0;
  Frames(1, 10);
  EXPECT_TRUE(Same(Tile(3), held));
  // Five held frames gave 0.5 s of flight. The ten released frames added nothing.
  EXPECT_NEAR(Effect().m_fFlight[1], 0.5f, 1e-5f);
  arcball->m_bDrag = 1;
  Frame(1);
  // One more held frame makes the flight 0.6, so t = 0.51 × 0.6 = 0.306.
  EXPECT_TRUE(Same(Tile(3), Flown(1, 3, 0.51f * 0.6f), 1e-4f));

  // a press during a return puts the tiles back on the grid
  layer.m_pMouse->SetValue(1, 0);
  arcball->m_bDrag = 0;
  // Index 0 starts a return on release, and it is still under way after three frames.
  Frames(1, 3);
  ASSERT_TRUE(Effect().m_bReturning[1]);
  arcball->m_bDrag = 1;
  Frame(1);
  EXPECT_FALSE(Effect().m_bReturning[1]);
  EXPECT_TRUE(OnGrid(1));
}

TEST_F(MovieFrames, StopPinsTheTilesAtTwiceTheStopPosition) {
  const struct {
    float position, t;
  } cases[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {0.25f, 0.5f}};
  layer.m_pStop->SetValue(1, 1);
  for (const auto& c : cases) {
    layer.m_pStopPosition->SetValue(1, c.position);
    arcball->m_bDrag = 1;  // the button changes nothing while stopped
    Frames(1, 3);
    EXPECT_EQ(Effect().m_fFlight[1], 0.0f);
    for (int i : {0, 9, 15}) EXPECT_TRUE(Same(Tile(i), Flown(1, i, c.t), 1e-4f)) << c.position << " " << i;
  }
  // released from the stop: back on the grid with a new set
  arcball->m_bDrag = 0;
  const D3DXVECTOR3 before = Effect().m_vAcceleration[1][0];
  layer.m_pStop->SetValue(1, 0);
  Frame(1);
  EXPECT_TRUE(OnGrid(1));
  // Leaving the stop draws a new set.
  EXPECT_FALSE(Same(Effect().m_vAcceleration[1][0], before));
}

TEST_F(MovieFrames, SwitchingTheTypeWhileFlyingPutsTheTilesBack) {
  arcball->m_bDrag = 1;
  Frames(1, 10);
  EXPECT_FALSE(OnGrid(1));
  // Type 1 while tiles are out: the next frame puts them home and clears the flight.
  layer.m_pType->SetValue(1, 1);
  arcball->m_bDrag = 0;
  Frame(1);
  EXPECT_TRUE(OnGrid(1));
  EXPECT_EQ(Effect().m_fFlight[1], 0.0f);
  // rushing towards the viewer: the tiles only move in depth
  arcball->m_bDrag = 1;
  Frames(1, 10);
  // Type 1 accelerates only in depth, toward negative z, and has no velocity, so x keeps its grid
  // value.
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(Tile(i).x, Effect().m_vGrid[1][i].x);
    EXPECT_LT(Tile(i).z, 0.0f);
  }
}

TEST_F(MovieFrames, PictureSourceStatesAndDraws) {
  // Set to clockwise before the frame. After the frame the device holds counter-clockwise, so the
  // layer sets this state to a fixed value, not the one it found.
  device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  Frame(1);
  ASSERT_EQ(device.atDraw.size(), 3u);
  const auto& shot = device.atDraw[0];
  EXPECT_EQ(shot.texture, &liveOutput);  // the output's live picture on the preview too
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } render[] = {{D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_CULLMODE, D3DCULL_NONE},
                {D3DRS_ZENABLE, FALSE}, {D3DRS_ZWRITEENABLE, FALSE}};
  for (const auto& r : render) EXPECT_EQ(shot.render.at(r.state), r.value) << r.state;
  livepicturetest::ExpectPictureStage(shot);
  EXPECT_EQ(shot.vertexShader, kNoLightHandle);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(shot.constants[SHADER_CV_COLOR * 4 + j], 1.0f);
  // 32 bytes per vertex, the same as the vertex buffer's stride.
  EXPECT_EQ(device.streamStride, 32u);
  EXPECT_EQ(device.pixelShader, 0u);
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.Render(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
  EXPECT_EQ(device.now.texture, nullptr);

  // the final output, and its whole picture
  Effect().SetPictureExtents(1, 0.5f, 0.5f);
  layer.m_pInput->SetValue(1, 1);
  Frame(1);
  EXPECT_EQ(device.atDraw[0].texture, &finalOutput);
  EXPECT_EQ(Effect().m_fUExtent[1], 1.0f);
  EXPECT_EQ(Effect().m_fVExtent[1], 1.0f);

  // no picture: drawn all the same
  final->SetData(0, 0);
  Frame(1);
  EXPECT_EQ(device.atDraw.size(), 3u);
  EXPECT_EQ(device.atDraw[0].texture, nullptr);
}

TEST_F(MovieFrames, ShowingChoosesThePictureSource) {
  layer.m_pInput->SetValue(0, 1);
  // OnShow picks position 0's source from its input value, while position 1 keeps the live
  // picture.
  layer.OnShow(0);
  EXPECT_EQ(layer.m_pPicture[0], final);
  EXPECT_EQ(layer.m_pPicture[1], live);
  layer.m_pInput->SetValue(0, 0);
  layer.OnShow(0);
  EXPECT_EQ(layer.m_pPicture[0], live);
}

TEST_F(MovieFrames, DeviceStepsKeepTheShowSafe) {
  // a restore puts flying tiles back on the grid
  arcball->m_bDrag = 1;
  Frames(1, 5);
  layer.m_pInput->SetValue(1, 1);
  Frame(1);
  // Invalidation drops the buffer pointer. A frame without a buffer draws nothing and leaves alpha
  // blending as it was.
  ASSERT_EQ(layer.InvalidateDeviceObjects(&device), 0);
  EXPECT_EQ(Effect().m_pDynamicVB, nullptr);
  Frame(1);  // no buffer: nothing drawn, states left as found
  EXPECT_TRUE(device.plain.empty());
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
  ASSERT_EQ(layer.RestoreDeviceObjects(&device), 0);
  // Even though position 1's input chose the final mixer.
  EXPECT_EQ(layer.m_pPicture[1], live);  // the restore starts from the live picture again
  Effect().m_pDynamicVB = vb.get();
  arcball->m_bDrag = 0;
  // A zero-length frame right after the restore finds the tiles home, not returning, although they
  // were flying before.
  Frame(1, 0.0f);
  EXPECT_TRUE(OnGrid(1));
  EXPECT_FALSE(Effect().m_bReturning[1]);

  // a missing shader fails the restore
  CVym_MovieParticle_Render lonely;
  lonely.SetProperty(nullptr);
  // This layer was never given SetRenderEngine, and its restore returns a negative value.
  EXPECT_LT(lonely.RestoreDeviceObjects(&device), 0);
}

}  // namespace
