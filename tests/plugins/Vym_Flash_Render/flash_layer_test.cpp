// The Flash layer compiled in, beside an engine without a device whose Flash manager holds small
// colour movies: its values, the frame requests it makes and when, the players it takes and
// frees, the copy of its canvas into the work texture and the geometry it draws.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QelFlashManager.h"
#include "QelParameter.h"
#include "Qel_EnumValue.h"
#include "Qel_FloatValue.h"
#include "Qel_PlugInCommValue.h"
#include "Vym_Flash_Render.h"
#include "flash_test_movies.h"
#include "layer_device.h"
#include "w52SWFRender.h"

namespace {

constexpr UINT kWorkW = 1024, kWorkH = 512;

struct PosTex {
  float x, y, z, u, v;
};

class FlashLayer : public layertest::EngineWithoutDevice {
 protected:
  void SetUp() override {
    StartEngine(20);
    manager = engine->GetFlashManager();
    ASSERT_NE(manager, nullptr);
    // 24 frames a second
    ASSERT_EQ(manager->RegisterMovie(2, flashtest::WriteMovie("layer60.swf", flashtest::ColourMovie(60, 0x1800)).c_str()), 0);
    ASSERT_EQ(manager->RegisterMovie(3, flashtest::WriteMovie("layer6.swf", flashtest::ColourMovie(6, 0x1800)).c_str()), 0);
    layer = NewLayer();
  }
  void TearDown() override {
    layer.reset();
    EngineWithoutDevice::TearDown();
  }
  std::unique_ptr<CVym_Flash_Render> NewLayer() {
    auto made = std::make_unique<CVym_Flash_Render>();
    made->SetRenderEngine(engine.get());
    made->SetProperty(nullptr);
    made->m_pWorkTexture = &work;
    made->m_uWorkWidth = kWorkW;
    made->m_uWorkHeight = kWorkH;
    made->m_WorkFormat = D3DFMT_A8R8G8B8;
    made->m_pDynamicVB = vb.get();
    made->m_pDynamicIB = ib.get();
    made->m_dwFlatBillboardVS = 77;
    return made;
  }
  Cw52SWFRender* Player(int pos, int slot) {
    Cw52SWFRender* player = nullptr;
    manager->QueryMovie(pos, slot, player);
    return player;
  }
  // One frame of pos, then the idle pass of the main thread.
  HRESULT Step(CVym_Flash_Render& l, int pos, float elapsed, IDirect3DDevice8* on = nullptr) {
    time += elapsed;
    const HRESULT hr = l.Render(pos, on, nullptr, time, elapsed);
    manager->OnIdle();
    return hr;
  }
  void Take(CVym_Flash_Render& l, int pos, int slot) {
    l.m_pMovie->SetData(pos, slot);
    ASSERT_EQ(Step(l, pos, 0.0f), 0);
  }

  CQelFlashManager* manager = nullptr;
  layertest::FakeTexture work{kWorkW, kWorkH, D3DFMT_A8R8G8B8};
  std::unique_ptr<CVym_Flash_Render> layer;
  float time = 0.0f;
};

TEST_F(FlashLayer, ValuesOfTheBlendGroupAndTheMovieSlot) {
  CQelParameter* blend = layer->QueryParameter("Blend");
  ASSERT_NE(blend, nullptr);
  ASSERT_EQ(blend->GetValueNum(), 4);
  const struct {
    const char* name;
    BYTE kind;
  } rows[] = {{"表示", 2}, {"明るさ", 1}, {"合成", 2}, {"再生ｽﾋﾟｰﾄﾞ", 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(blend->GetVariable(i)->GetPropertyName(), rows[i].name);
    EXPECT_EQ(blend->GetVariable(i)->GetVariableType(), rows[i].kind) << rows[i].name;
  }
  const char* shapes[] = {"デフォルト", "中段３列表示", "キューブ", "キューブ拡張"};
  ASSERT_EQ(layer->m_pShape->GetCandidacyCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(layer->m_pShape->GetCandidacy(i), shapes[i]);
  ASSERT_EQ(layer->m_pBlend->GetCandidacyCount(), 2);
  EXPECT_STREQ(layer->m_pBlend->GetCandidacy(0), "加算");
  EXPECT_STREQ(layer->m_pBlend->GetCandidacy(1), "逆減算");
  for (int pos = 0; pos < 2; ++pos) {
    EXPECT_EQ(layer->m_pShape->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer->m_pBlend->GetSelectedIndex(pos), 0);
    EXPECT_EQ(layer->m_pBrightness->GetValue(pos), 1.0f);
    EXPECT_EQ(layer->m_pSpeed->GetValue(pos), 0.5f);
    EXPECT_EQ(layer->m_pMovie->GetData(pos), -1);
    EXPECT_EQ(layer->m_Request[pos].m_pCanvas, layer->m_pCanvas[pos]);
    EXPECT_EQ(layer->m_pCanvas[pos]->GetWidth(), 320);
    EXPECT_EQ(layer->m_pCanvas[pos]->GetHeight(), 240);
    EXPECT_EQ(layer->m_pCanvas[pos]->GetBitsPerPixel(), 32);
  }
  CQelParameter* movie = layer->QueryParameter("COMMONQUICKTIME");
  ASSERT_NE(movie, nullptr);
  EXPECT_STREQ(movie->GetVariable(0)->GetPropertyName(), "MOVIE");
  EXPECT_EQ(movie->GetVariable(0)->GetVariableType(), 0);
  EXPECT_EQ(movie->GetVariable(0)->GetVariableSubType(), 3);
}

TEST_F(FlashLayer, TakingAMovieOnlyRewindsItAndPaintsTheFirstFrame) {
  layer->m_pMovie->SetData(0, 2);
  ASSERT_EQ(layer->Render(0, nullptr, nullptr, 0.0f, 1.0f), 0);
  Cw52SWFRender* player = Player(0, 2);
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, player);
  EXPECT_TRUE(player->m_bInUse);
  EXPECT_FALSE(Player(1, 2)->m_bInUse) << "each pos has its own player";
  EXPECT_FLOAT_EQ(layer->m_fUExtent[0], 320.0f / kWorkW);
  EXPECT_FLOAT_EQ(layer->m_fVExtent[0], 239.0f / kWorkH);
  EXPECT_FLOAT_EQ(layer->m_fFrameTimer[0], 1.0f / 24.0f) << "the elapsed second is not counted";
  EXPECT_TRUE(layer->m_Request[0].m_bPending);
  EXPECT_EQ(layer->m_Request[0].m_lStep, 0);
  EXPECT_EQ(work.pixels[0], 0u) << "nothing copied on the frame of the take";
  manager->OnIdle();
  EXPECT_EQ(layer->m_Request[0].m_lCurrentFrame, 0);
  // frame 0 is red; the marker is black in the top-left corner, so the last canvas row in memory
  const DWORD* canvas = reinterpret_cast<const DWORD*>(layer->m_pCanvas[0]->GetBits());
  EXPECT_TRUE(flashtest::Near(canvas[120 * 320 + 160], 0xFF0000)) << std::hex << canvas[120 * 320 + 160];
  EXPECT_TRUE(flashtest::Near(canvas[239 * 320 + 5], 0x000000)) << std::hex << canvas[239 * 320 + 5];
  EXPECT_TRUE(flashtest::Near(canvas[5], 0xFF0000)) << std::hex << canvas[5];

  // the next frame copies the canvas, rows as they lie, into the top-left of the work texture
  // (and asks for frame 1, painted after the copy)
  ASSERT_EQ(Step(*layer, 0, 0.0f), 0);
  EXPECT_TRUE(flashtest::Near(work.pixels[120 * kWorkW + 160], 0xFF0000));
  EXPECT_TRUE(flashtest::Near(work.pixels[239 * kWorkW + 5], 0x000000));
  EXPECT_TRUE(flashtest::Near(canvas[120 * 320 + 160], 0x00FF00)) << "frame 1 is green";
  EXPECT_EQ(work.pixels[120 * kWorkW + 320], 0u) << "nothing right of the canvas";
  EXPECT_EQ(work.pixels[240 * kWorkW + 10], 0u) << "nothing below it";
}

TEST_F(FlashLayer, TheSpeedSetsHowManyFramesASecondAdvances) {
  const struct {
    float speed;
    float elapsed;
    int steps;
    LONG frames;  // after the one frame that is due at once after the take
  } rows[] = {
      {0.5f, 0.01f, 101, 24},   // the movie's own frame time: 24 frames a second
      {1.0f, 0.01f, 101, 48},   // twice as fast
      {0.25f, 0.01f, 101, 12},  // half
      {0.0f, 0.01f, 101, 0},    // frozen
      {0.5f, 0.2505f, 4, 24},   // large steps: several frames in one request
  };
  for (const auto& row : rows) {
    auto l = NewLayer();
    l->m_pSpeed->SetValue(0, row.speed);
    Take(*l, 0, 2);
    ASSERT_EQ(Step(*l, 0, 0.0f), 0);  // the frame time the take put in
    ASSERT_EQ(l->m_Request[0].m_lCurrentFrame, 1);
    for (int i = 0; i < row.steps; ++i) ASSERT_EQ(Step(*l, 0, row.elapsed), 0);
    EXPECT_EQ(l->m_Request[0].m_lCurrentFrame, 1 + row.frames) << "speed " << row.speed << " step " << row.elapsed;
    l.reset();  // frees the player for the next row
    EXPECT_FALSE(Player(0, 2)->m_bInUse);
  }
}

TEST_F(FlashLayer, SeveralFrameTimesGoInOneRequestAndTheLastFrameLoopsToTheFirst) {
  Take(*layer, 0, 3);  // six frames
  layer->m_fFrameTimer[0] = 0.0f;
  ASSERT_EQ(layer->Render(0, nullptr, nullptr, 0.0f, 3.01f / 24.0f), 0);
  EXPECT_EQ(layer->m_Request[0].m_lStep, -3);
  manager->OnIdle();
  EXPECT_EQ(layer->m_Request[0].m_lCurrentFrame, 3);
  ASSERT_EQ(Step(*layer, 0, 2.01f / 24.0f), 0);
  EXPECT_EQ(layer->m_Request[0].m_lCurrentFrame, 5) << "the last frame";
  // the next advance sees the last frame and asks for the first instead
  ASSERT_EQ(Step(*layer, 0, 1.01f / 24.0f), 0);
  EXPECT_EQ(layer->m_Request[0].m_lCurrentFrame, 0);
  ASSERT_EQ(Step(*layer, 0, 1.01f / 24.0f), 0);
  EXPECT_EQ(layer->m_Request[0].m_lCurrentFrame, 1);
}

TEST_F(FlashLayer, AMovieShownByAnotherFlashLayerOnThePosIsLeftToIt) {
  auto second = NewLayer();
  Take(*layer, 0, 2);
  Take(*second, 0, 2);
  EXPECT_EQ(second->m_Request[0].m_pPlayer, nullptr);
  const std::vector<DWORD> before = work.pixels;
  ASSERT_EQ(Step(*second, 0, 1.0f), 0);
  EXPECT_EQ(work.pixels, before) << "the second layer copies nothing";

  // the other pos has its own players
  Take(*second, 1, 2);
  EXPECT_EQ(second->m_Request[1].m_pPlayer, Player(1, 2));

  // hiding the first frees the movie; the second takes it when its value changes again
  layer->OnHide(0);
  EXPECT_FALSE(Player(0, 2)->m_bInUse);
  ASSERT_EQ(Step(*second, 0, 0.0f), 0);
  EXPECT_EQ(second->m_Request[0].m_pPlayer, nullptr) << "without a change nothing is taken";
  second->m_pMovie->SetData(0, 3);
  second->m_pMovie->SetData(0, 2);
  ASSERT_EQ(Step(*second, 0, 0.0f), 0);
  EXPECT_EQ(second->m_Request[0].m_pPlayer, Player(0, 2));
  EXPECT_TRUE(Player(0, 2)->m_bInUse);
  // showing the first again marks the player as its own, though the second holds it now
  layer->OnShow(0);
  EXPECT_TRUE(Player(0, 2)->m_bInUse);
}

TEST_F(FlashLayer, ChangingTheMovieFreesTheOldOneAndAnEmptySlotShowsNothing) {
  Take(*layer, 0, 2);
  Take(*layer, 0, 3);
  EXPECT_FALSE(Player(0, 2)->m_bInUse);
  EXPECT_TRUE(Player(0, 3)->m_bInUse);
  Take(*layer, 0, 7);  // nothing registered there
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, nullptr);
  EXPECT_FALSE(Player(0, 3)->m_bInUse);
  layer->m_pMovie->SetData(0, 2);
  layer->m_pMovie->SetData(0, -1);  // no movie keeps what is held: here nothing
  ASSERT_EQ(Step(*layer, 0, 1.0f), 0);
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, nullptr);
  EXPECT_EQ(work.pixels[0], 0u);

  Take(*layer, 0, 3);
  layer->m_pMovie->SetData(0, -1);
  ASSERT_EQ(Step(*layer, 0, 0.0f), 0);
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, Player(0, 3)) << "a slot of -1 keeps the held player";
}

TEST_F(FlashLayer, AQueuedRequestIsServedBeforeTheLayerGoes) {
  Take(*layer, 0, 2);
  ASSERT_EQ(layer->Render(0, nullptr, nullptr, 0.0f, 3.01f / 24.0f), 0);  // 4 frames queued
  ASSERT_TRUE(layer->m_Request[0].m_bPending);
  Cw52SWFRender* player = Player(0, 2);
  EXPECT_EQ(player->CurrentFrame(), 0);
  layer.reset();
  EXPECT_EQ(player->CurrentFrame(), 4) << "served while the record and its canvas were alive";
  EXPECT_FALSE(player->m_bInUse) << "the movie is free for another layer";
  manager->OnIdle();  // nothing of the layer is left in the queue

  // the same on a device reset: the marks are freed before the players are forgotten
  layer = NewLayer();
  Take(*layer, 0, 2);
  Take(*layer, 1, 3);
  ASSERT_EQ(layer->Render(0, nullptr, nullptr, 0.0f, 1.01f / 24.0f), 0);
  ASSERT_EQ(layer->InvalidateDeviceObjects(nullptr), 0);
  EXPECT_FALSE(layer->m_Request[0].m_bPending);
  EXPECT_FALSE(Player(0, 2)->m_bInUse);
  EXPECT_FALSE(Player(1, 3)->m_bInUse);
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, nullptr);
  layer->OnShow(0);  // nothing held: nothing marked
  EXPECT_FALSE(Player(0, 2)->m_bInUse);
  // the reset marks every value changed, so the next frame takes its own movie again: it must
  // not find it still marked as taken
  EXPECT_TRUE(layer->m_pMovie->IsChange(0));
  ASSERT_EQ(Step(*layer, 0, 1.0f), 0);
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, Player(0, 2)) << "the movie is not left taken";
  EXPECT_TRUE(Player(0, 2)->m_bInUse);

  // before the manager deletes its players, the layer lets go of them
  ASSERT_EQ(layer->DeleteDeviceObjects(nullptr), 0);
  EXPECT_EQ(layer->m_Request[0].m_pPlayer, nullptr);
  manager->RemoveAll();
  layer->OnHide(0);  // touches no deleted player
}

TEST_F(FlashLayer, TheCanvasIsCopiedInTheWorkTextureFormatAndNeverPastIt) {
  DWORD* canvas = reinterpret_cast<DWORD*>(layer->m_pCanvas[0]->GetBits());
  for (int i = 0; i < 320 * 240; ++i) canvas[i] = 0x00FF8040;
  ASSERT_EQ(layer->DoRenderSample(0), 0);
  EXPECT_EQ(work.pixels[239 * kWorkW + 319], 0x00FF8040u);

  const struct {
    D3DFORMAT format;
    DWORD expected;  // the first texel's low 16 bits, or the untouched zero
  } rows[] = {{D3DFMT_X8R8G8B8, 0x8040}, {D3DFMT_R5G6B5, 0xFC08}, {D3DFMT_A1R5G5B5, 0xFE08}, {D3DFMT_A8, 0}};
  for (const auto& row : rows) {
    layertest::FakeTexture small(100, 50, row.format);  // smaller than the canvas
    small.pixels.resize(100 * 50 + 64, 0xABCDABCD);     // guard behind the texture
    layer->m_pWorkTexture = &small;
    layer->m_uWorkWidth = 100;
    layer->m_uWorkHeight = 50;
    layer->m_WorkFormat = row.format;
    ASSERT_EQ(layer->DoRenderSample(0), 0);
    EXPECT_EQ(small.pixels[0] & 0xFFFF, row.expected) << row.format;
    EXPECT_EQ(small.pixels[100 * 50], 0xABCDABCDu) << "nothing past the texture, format " << row.format;
  }
}

TEST_F(FlashLayer, ShapesAreDrawnUpsideDownWithTheirStatesAndCameras) {
  Take(*layer, 0, 2);
  const float u = 320.0f / kWorkW, v = 239.0f / kWorkH;
  layer->m_pBrightness->SetValue(0, 0.75f);
  layer->m_pBlend->SetValue(0, 1);
  ASSERT_EQ(Step(*layer, 0, 0.0f, &device), 0);
  ASSERT_EQ(device.atDraw.size(), 1u);
  const auto& shot = device.atDraw[0];
  EXPECT_EQ(shot.render.at(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_REVSUBTRACT));
  EXPECT_EQ(shot.render.at(D3DRS_ZENABLE), 0u);
  EXPECT_EQ(shot.render.at(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(shot.render.at(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
  EXPECT_EQ(shot.texture, &work);
  EXPECT_EQ(shot.vertexShader, 77u);
  EXPECT_FLOAT_EQ(shot.constants[25 * 4], 0.75f);
  EXPECT_FLOAT_EQ(shot.constants[25 * 4 + 3], 0.0f);
  EXPECT_FLOAT_EQ(shot.constants[3 * 4], 1.0f) << "identity transform";
  EXPECT_EQ(device.draws[0].numVertices, 4u);
  // a 2 x 2 quad: lower left, upper left, lower right, upper right; the top shows v extent
  const PosTex* quad = Drawn<PosTex>();
  const PosTex expected[4] = {{-1, -1, 0, 0, 0}, {-1, 1, 0, 0, v}, {1, -1, 0, u, 0}, {1, 1, 0, u, v}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(quad[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(quad[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(quad[i].u, expected[i].u) << i;
    EXPECT_FLOAT_EQ(quad[i].v, expected[i].v) << i;
  }
  EXPECT_EQ(device.Render(D3DRS_BLENDOP), static_cast<DWORD>(D3DBLENDOP_ADD)) << "restored";
  EXPECT_EQ(device.Render(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(device.Render(D3DRS_ZENABLE), 1u);

  layer->m_pShape->SetValue(0, 1);
  device.atDraw.clear();
  device.draws.clear();
  ASSERT_EQ(Step(*layer, 0, 0.0f, &device), 0);
  EXPECT_EQ(device.draws.size(), 3u) << "a row of three";

  // the cube: closed at sin = -1, seven units out at sin = 1
  for (const auto& [t, out] : {std::pair{3.0f * D3DX_PI / 2.0f, 2.0f}, std::pair{D3DX_PI / 2.0f, 9.0f}}) {
    layer->m_pShape->SetValue(0, 3);
    device.atDraw.clear();
    device.draws.clear();
    time = t;
    ASSERT_EQ(layer->Render(0, &device, nullptr, t, 0.0f), 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].numVertices, 24u);
    EXPECT_EQ(device.draws[0].primCount, 12u);
    EXPECT_EQ(device.atDraw[0].render.at(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    const PosTex* cube = Drawn<PosTex>();
    EXPECT_NEAR(cube[0].z, -out, 1e-4) << "face 0 moved out along -z";
    EXPECT_NEAR(cube[4].x, out, 1e-4) << "face 1 moved out along +x";
    EXPECT_FLOAT_EQ(cube[0].v, 0.0f);
    EXPECT_FLOAT_EQ(cube[1].v, v);
    EXPECT_FLOAT_EQ(cube[2].u, u);
    EXPECT_FLOAT_EQ(cube[3].v, v);
  }
  EXPECT_EQ(device.Render(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
}

TEST_F(FlashLayer, DeviceStepsReportWhatIsMissing) {
  layertest::StateDevice plain;
  plain.miscCaps = 0;
  EXPECT_LT(layer->RestoreDeviceObjects(&plain), 0) << "no flat-billboard shader registered";
  EXPECT_FALSE(layer->m_pBlend->IsAvailable()) << "no blend operations: the choice is withdrawn";
  EXPECT_EQ(layer->InitDeviceObjects(nullptr), E_FAIL) << "the engine has no work texture without a device";
}

}  // namespace
