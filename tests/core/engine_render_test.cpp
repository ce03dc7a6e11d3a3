// The engine composing through the layer tree on a headless device: a mixer's two layers in its
// pool texture, drawn tinted in each billboard mode; engine-global layers; the show and hide
// calls of the frame; a device loss and restore.
#include <algorithm>
#include <vector>

#include "QelCaptureMovieManager.h"
#include "QelShaderManager.h"
#include "Qel_PlugInCommValue.h"
#include "engine_fixture.h"

namespace enginetest {
namespace {

constexpr DWORD kBlack = 0x000000;

class EngineRender : public EngineOnDevice {
 protected:
  // A visible mixer with its top-left quarter red and bottom-right quarter green, tinted by
  // brightness 0.5 x (1, 0.5, 1): red 0x800000, green 0x004000.
  TestMixer* QuarterMixer() {
    TestMixer* mixer = AddMixer("M");
    ColorLayer* red = AddLayer("Red", mixer);
    ColorLayer* green = AddLayer("Green", mixer);
    red->SetColor(1, 0, 0);
    red->SetRect(-1, 0, 0, 1);
    green->SetColor(0, 1, 0);
    green->SetRect(0, -1, 1, 0);
    mixer->Show(0, true);
    red->Show(0, true);
    green->Show(0, true);
    mixer->m_pBrightness->SetValue(0, 0.5f);
    mixer->m_pGreen->SetValue(0, 0.5f);
    return mixer;
  }
};

constexpr DWORD R = 0x800000, G = 0x004000, K = kBlack;

TEST_F(EngineRender, MixerDrawsItsLayersTintedInEachBillboardMode) {
  TestMixer* mixer = QuarterMixer();
  Restore();
  struct Case {
    int mode;
    // sampled at the centres of the sixteen 16 x 16 cells, row 0 at the top
    DWORD cells[4][4];
  };
  const Case cases[] = {
      {1, {{R, R, K, K}, {R, R, K, K}, {K, K, G, G}, {K, K, G, G}}},
      {2, {{R, K, R, K}, {K, G, K, G}, {R, K, R, K}, {K, G, K, G}}},
      {4, {{R, R, R, R}, {R, R, R, R}, {R, R, R, R}, {R, R, R, R}}},  // 16-pixel tiles, each at its red corner
      {7, {{R, R, R, R}, {R, R, R, R}, {R, R, R, R}, {R, R, R, R}}},  // top-left quarter in all four
      {8, {{R, R, R, R}, {R, R, R, R}, {K, K, K, K}, {K, K, K, K}}},  // left half mirrored to the right
      {9, {{R, R, K, K}, {R, R, K, K}, {R, R, K, K}, {R, R, K, K}}},  // top half mirrored down
      {10, {{R, R, K, K}, {R, R, K, K}, {K, K, G, G}, {K, K, G, G}}},  // no sound: no shake
      {11, {{K, K, K, K}, {K, K, K, K}, {K, K, K, K}, {K, K, K, K}}},
  };
  for (const Case& c : cases) {
    mixer->SetBillBoardMode(0, c.mode);
    Frame(0, 1.0f, 0.02f);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        // mode 4 cells are whole tiles, each sampled inside its own top-left quarter
        const UINT x = c.mode == 4 ? col * 16 + 4 : col * 16 + 8;
        const UINT y = c.mode == 4 ? row * 16 + 4 : row * 16 + 8;
        EXPECT_TRUE(Near(capture.At(x, y), c.cells[row][col])) << "mode " << c.mode << " cell " << row << "," << col;
      }
  }
}

// The first mixer's picture is written over the offscreen target without clearing it first: the
// frame after a white one must come out the same as after a black one, to the last edge pixel.
TEST_F(EngineRender, MixerPictureOverAnOldFrameIsTheSameAsOverACleared) {
  TestMixer* mixer = QuarterMixer();
  ColorLayer* white = AddLayer("White", mixer);
  Restore();
  white->Show(0, true);
  Frame(0, 1.0f, 0.02f);
  ASSERT_TRUE(Near(capture.At(40, 8), 0x804080)) << "the old frame is white (tinted) where the next one is black";
  white->Show(0, false);
  Frame(0, 1.1f, 0.02f);
  const std::vector<DWORD> afterWhite = capture.argb;

  mixer->Show(0, false);
  Frame(0, 1.2f, 0.02f);  // nothing drawn: the target is cleared
  EXPECT_TRUE(Near(capture.At(8, 8), K));
  mixer->Show(0, true);
  Frame(0, 1.1f, 0.02f);
  EXPECT_TRUE(Near(capture.At(8, 8), R));
  EXPECT_TRUE(Near(capture.At(40, 40), G));
  ASSERT_EQ(afterWhite.size(), capture.argb.size());
  int differing = 0;
  for (std::size_t i = 0; i < afterWhite.size(); ++i) differing += afterWhite[i] != capture.argb[i];
  EXPECT_EQ(differing, 0) << "pixels that kept something of the white frame";
}

TEST_F(EngineRender, TiledAndMosaicModesPlaceTheirTiles) {
  TestMixer* mixer = QuarterMixer();
  Restore();
  // mode 3: nine tiles; the top-left one covers x in [-1, -1/3], y in [1/3, 1]: its own red
  // quarter is the top-left 10 x 10 pixels
  mixer->SetBillBoardMode(0, 3);
  Frame(0, 1.0f, 0.02f);
  EXPECT_TRUE(Near(capture.At(4, 4), R));
  EXPECT_TRUE(Near(capture.At(16, 16), G));  // bottom-right of the first tile
  EXPECT_TRUE(Near(capture.At(26, 4), R));   // the second tile starts at 21.3
  EXPECT_TRUE(Near(capture.At(4, 26), R));

  // mode 6 touches its blocks: the quarters stay solid; mode 5 leaves gaps between dots
  mixer->SetBillBoardMode(0, 6);
  Frame(0, 1.0f, 0.02f);
  int red = 0;
  for (UINT x = 2; x < 30; ++x) red += Near(capture.At(x, 10), R, 24) ? 1 : 0;
  EXPECT_EQ(red, 28);
  // mode 5: separate dots of 3/4 of a cell; at one dot per pixel the final pass averages them
  // with the gaps to a darker red
  mixer->SetBillBoardMode(0, 5);
  Frame(0, 1.0f, 0.02f);
  for (UINT x = 4; x < 28; x += 6) {
    const DWORD pixel = capture.At(x, 10);
    EXPECT_GT(pixel >> 16, 0x20u) << x;
    EXPECT_LT(pixel >> 16, 0x60u) << x;
    EXPECT_EQ(pixel & 0xFFFF, 0u) << x;
  }
}

TEST_F(EngineRender, HiddenContentKeepsTheTextureAndIsSkipped) {
  TestMixer* mixer = QuarterMixer();
  Restore();
  Frame(0, 1.0f, 0.02f);
  EXPECT_FALSE(mixer->IsNoNeedRender(0));
  for (auto* layer : layers) layer->Show(0, false);
  Calls().clear();
  Frame(0, 1.1f, 0.02f);
  EXPECT_TRUE(mixer->IsNoNeedRender(0));
  EXPECT_TRUE(Near(capture.At(8, 8), K));
  // both got their hide step before drawing, and nobody drew
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Red OnHide 0", "Green OnHide 0"}));
  // the texture was not cleared: it still holds the last picture
  IDirect3DTexture8* texture = mixer->GetFinalRenderTexture(0);
  ASSERT_NE(texture, nullptr);
  IDirect3DTexture8* copy = nullptr;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &copy), D3D_OK);
  ASSERT_EQ(CQelRenderEngine::CopyTexture(device, texture, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* row8 = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + 8 * locked.Pitch);
  EXPECT_TRUE(Near(row8[8] & 0xFFFFFF, 0xFF0000));
  copy->UnlockRect(0);
  copy->Release();
}

TEST_F(EngineRender, FrameCallsShowAndRenderInListOrderAndAFailureEndsTheMixer) {
  TestMixer* mixer = AddMixer("M");
  ColorLayer* a = AddLayer("A", mixer);
  ColorLayer* b = AddLayer("B", mixer);
  ColorLayer* c = AddLayer("C", mixer);
  ColorLayer* global = AddGlobalLayer("G");
  Restore();
  mixer->Show(0, true);
  a->Show(0, true);
  b->Show(0, true);
  c->Show(0, true);
  global->Show(0, true);
  global->SetColor(0, 0, 1);
  global->SetRect(0.5f, 0.5f, 1, 1);
  Calls().clear();
  b->renderResult = E_FAIL;
  Frame(0, 1.0f, 0.02f);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A OnShow 0", "A Render 0", "B OnShow 0", "B Render 0",
                                               "G OnShow 0", "G Render 0"}));
  EXPECT_TRUE(Near(capture.At(60, 4), 0x0000FF));  // the global layer over the mixers
  EXPECT_TRUE(Near(capture.At(4, 60), 0xFFFFFF));  // layer A, white, whole target
  // next frame: no more show calls
  Calls().clear();
  Frame(0, 1.1f, 0.02f);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"A Render 0", "B Render 0", "G Render 0"}));
}

TEST_F(EngineRender, PoolRunsOutWhenMixersAskForTooMany) {
  // eight per pos, two of them the engine's own: six mixers fit, the seventh does not
  for (int i = 0; i < 7; ++i) AddMixer(("M" + std::to_string(i)).c_str());
  ASSERT_EQ(engine->InitDeviceObjects(device), 0);
  EXPECT_EQ(engine->RestoreDeviceObjects(device), E_FAIL);
  restored = true;
  const std::string log = folder.Log();
  EXPECT_NE(log.find("Not enough Render-Target-Texture"), std::string::npos);
  EXPECT_NE(log.find("not ready : M6"), std::string::npos);
}

TEST_F(EngineRender, DeviceLossAndRestoreLeaveNoDefaultPoolResourceAlive) {
  QuarterMixer();
  Restore();
  Frame(0, 1.0f, 0.02f);
  EXPECT_TRUE(Near(capture.At(8, 8), R));

  ASSERT_EQ(D3D8SimulateDeviceLost(device), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  EXPECT_EQ(engine->GetDynamicVIManager(), nullptr);
  EXPECT_EQ(engine->GetOffscreenTexture(0, 0), nullptr);
  EXPECT_EQ(mixers[0]->GetFinalRenderTexture(0), nullptr);
  ReleaseSurfaces();
  ASSERT_EQ(D3D8SimulateFocusRegained(device), D3D_OK);
  // Reset refuses while any default-pool object lives: this is the check
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  HandOverSurfaces();
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  Frame(0, 1.1f, 0.02f);
  EXPECT_TRUE(Near(capture.At(8, 8), R));
  EXPECT_TRUE(Near(capture.At(56, 56), G));
}

TEST_F(EngineRender, PreviewDrawsItsOwnPosAndThumbnailGrabWaitsForIt) {
  TestMixer* mixer = QuarterMixer();
  Restore();
  mixer->Show(1, true);
  for (auto* layer : layers) layer->Show(1, true);
  engine->SetOutputType(2, nullptr);
  Frame(0, 1.0f, 0.02f);
  EXPECT_EQ(engine->GetOutputType(), 2);  // pos 0 frames leave it pending
  Frame(1, 1.0f, 0.02f);
  EXPECT_EQ(engine->GetOutputType(), 0);
  // pos 1 is 64 x 64 and untinted: the top-left of the work texture is red
  BITMAPINFOHEADER header{};
  std::vector<BYTE> dib(((4 * 3 + 3) & ~3) * 4);
  ASSERT_EQ(engine->LockedTextureGrab(4, 4, 24, &header, dib.data()), 0);
  EXPECT_EQ(header.biSizeImage, dib.size());
  // the DIB is bottom-up: its last row is the picture's first
  const BYTE* top = dib.data() + 3 * 12;
  EXPECT_NEAR(top[2], 255, 8);
  EXPECT_NEAR(top[1], 0, 8);
}

TEST_F(EngineRender, MovieExportGoesThroughTheWorkTextureAndStillShows) {
  QuarterMixer();
  Restore();
  engine->SetOutputType(1, nullptr);
  Frame(0, 1.0f, 0.02f);
  EXPECT_EQ(engine->GetOutputType(), 1);
  // the output window shows what is exported
  EXPECT_TRUE(Near(capture.At(8, 8), R));
  EXPECT_TRUE(Near(capture.At(56, 56), G));
  BITMAPINFOHEADER header{};
  std::vector<BYTE> dib(kSize * 3 * kSize);
  ASSERT_EQ(engine->LockedTextureGrab(kSize, kSize, 24, &header, dib.data()), 0);
  // bottom-up: the DIB's last row is the picture's top row, red at its left
  const BYTE* top = dib.data() + (kSize - 1) * kSize * 3;
  EXPECT_NEAR(top[8 * 3 + 2], 0x80, 8);
  EXPECT_NEAR(top[8 * 3 + 1], 0, 8);
  const BYTE* bottom = dib.data();
  EXPECT_NEAR(bottom[56 * 3 + 1], 0x40, 8);
  engine->SetOutputType(0, nullptr);
}

TEST_F(EngineRender, LiveInputSamplesTheFinalOutputEveryTwentyFourthOfASecond) {
  QuarterMixer();
  Restore();
  CQel_PlugInCommValue* now = engine->QueryPlugInCommunication("NOWTIMETEXTURE");
  CQel_PlugInCommValue* prev = engine->QueryPlugInCommunication("PREVTIMETEXTURE");
  CQelCaptureMovieManager* ring = engine->GetCaptureMovieManager();
  ASSERT_TRUE(ring->IsExistsTextureBuffer());
  EXPECT_EQ(now->GetData(0), 0);

  // frames of 1/50 s: a sample on the third frame (0.06 s), then on the fifth (0.1 s)
  float time = 0.0f;
  std::vector<int> sampled;
  for (int i = 0; i < 5; ++i) {
    const int before = now->GetData(0);
    time += 0.02f;
    Frame(0, time, 0.02f);
    if (now->GetData(0) != before) sampled.push_back(i);
  }
  EXPECT_EQ(sampled, (std::vector<int>{2, 4}));
  EXPECT_EQ(engine->CommDataToTexture(now->GetData(1)), ring->GetCurrentTexture(0));
  EXPECT_EQ(engine->CommDataToTexture(prev->GetData(0)), ring->GetCurrentTexture(1));

  // at 10 frames a second: still one sample a frame
  for (int i = 0; i < 3; ++i) {
    const int before = now->GetData(0);
    time += 0.1f;
    Frame(0, time, 0.1f);
    EXPECT_NE(now->GetData(0), before) << i;
    EXPECT_EQ(prev->GetData(0), before) << i;
  }
  // the newest ring texture holds the output of the frame before: the tinted quarters
  IDirect3DTexture8* newest = engine->CommDataToTexture(now->GetData(0));
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(newest->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* row8 = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + 8 * locked.Pitch);
  EXPECT_TRUE(Near(row8[8] & 0xFFFFFF, R));
  newest->UnlockRect(0);
  // pos 1 frames take no samples
  const int before = now->GetData(0);
  engine->FrameMove(1, device, time + 1.0f, 1.0f);
  EXPECT_EQ(now->GetData(0), before);
}

// An output started afresh finds every picture it reads back black, as the first frame of the
// program does: both offscreen targets (a transition has swapped them), the mixer's target and
// every sample of the live-input ring, which held the final output; the final mix's value is the
// first target again, and the first sample after the restart is black too.
TEST_F(EngineRender, ARestartedOutputReadsBackBlackPicturesOnly) {
  TestMixer* mixer = QuarterMixer();
  Restore();
  CQelCaptureMovieManager* ring = engine->GetCaptureMovieManager();
  CQel_PlugInCommValue* final = engine->QueryPlugInCommunication("FINALMIXEROUT");
  ASSERT_TRUE(ring->IsExistsTextureBuffer());
  IDirect3DTexture8* copy = nullptr;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &copy), D3D_OK);
  // The brightest colour of a picture, 0 for black.
  const auto brightest = [&](IDirect3DTexture8* texture) {
    DWORD most = 0xFFFFFFFF;
    if (!texture || FAILED(CQelRenderEngine::CopyTexture(device, texture, copy))) return most;
    D3DLOCKED_RECT locked{};
    if (FAILED(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return most;
    most = 0;
    for (UINT y = 0; y < kSize; ++y)
      for (UINT x = 0; x < kSize; ++x)
        most = std::max(most, reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] & 0xFFFFFF);
    copy->UnlockRect(0);
    return most;
  };

  float time = 0.0f;
  for (int i = 0; i < 20; ++i) Frame(0, time += 0.05f, 0.05f);
  engine->SetTransitionType(1, 0.25f);
  engine->StartTransition();
  for (int i = 0; i < 20; ++i) Frame(0, time += 0.05f, 0.05f);
  ASSERT_EQ(engine->GetCurrentOffscreenIndex(), 1) << "a transition swaps the offscreen targets";
  ASSERT_FALSE(engine->IsTransitioning());
  std::vector<IDirect3DTexture8*> pictures = {engine->GetOffscreenTexture(0, 0), engine->GetOffscreenTexture(0, 1),
                                              mixer->GetRenderTexture(0, 0)};
  for (int i = 0; i < ring->GetRingBufferNum(); ++i) pictures.push_back(ring->GetFixedIndexTexture(i));
  for (std::size_t i = 0; i < pictures.size(); ++i) ASSERT_NE(brightest(pictures[i]), 0u) << "picture " << i;

  engine->RestartOutput();
  ASSERT_EQ(engine->FrameMove(0, device, 0.0f, 1.0f / 24.0f), 0);
  for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(brightest(pictures[i]), 0u) << "picture " << i;
  EXPECT_EQ(engine->GetCurrentOffscreenIndex(), 0);
  EXPECT_EQ(engine->CommDataToTexture(final->GetData(0)), engine->GetOffscreenTexture(0, 0));
  EXPECT_EQ(ring->GetCurrentTexture(0), ring->GetFixedIndexTexture(0)) << "the ring fills from its start again";
  // The output is drawn from the restart on, as ever.
  ASSERT_EQ(engine->Render(0, device, 0.0f, 1.0f / 24.0f), 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_TRUE(Near(capture.At(8, 8), R));
  copy->Release();
}

TEST_F(EngineRender, ChildMixersRenderFirstAndAddIntoTheirParent) {
  TestMixer* top = AddMixer("Top");
  TestMixer* child = AddMixer("Child", top);
  ColorLayer* below = AddLayer("Below", child);
  ColorLayer* own = AddLayer("Own", top);
  below->SetColor(0.5f, 0, 0);
  own->SetColor(0.25f, 0, 1);
  own->SetRect(0, -1, 1, 1);  // right half
  top->Show(0, true);
  child->Show(0, true);
  below->Show(0, true);
  own->Show(0, true);
  child->m_pBrightness->SetValue(0, 0.5f);
  Restore();
  Frame(0, 1.0f, 0.02f);
  // left: the child's red at half brightness; right: the parent's own layer drawn over it
  EXPECT_TRUE(Near(capture.At(16, 32), 0x400000));
  EXPECT_TRUE(Near(capture.At(48, 32), 0x4000FF));
  EXPECT_NE(child->GetFinalRenderTexture(0), top->GetFinalRenderTexture(0));

  // a hidden parent hides its children: nothing is drawn, whatever they say
  top->Show(0, false);
  Frame(0, 1.1f, 0.02f);
  EXPECT_TRUE(Near(capture.At(16, 32), 0x000000));
  EXPECT_TRUE(Near(capture.At(48, 32), 0x000000));
}

TEST_F(EngineRender, ListRenderDrawsOneLayerIntoARectangleOfTheOutput) {
  TestMixer* mixer = AddMixer("M");
  ColorLayer* first = AddLayer("First", mixer);
  ColorLayer* second = AddLayer("Second", mixer);
  first->SetColor(0, 0, 1);
  second->SetColor(1, 1, 0);
  Restore();
  const RECT rect{32, 0, 64, 32};  // the top-right quarter
  EXPECT_EQ(mixer->Render_UseRenderList(1, device, rect, 0.0f, 0, nullptr), E_FAIL);
  EXPECT_EQ(mixer->Render_UseRenderList(0, device, rect, 0.0f, 2, nullptr), E_FAIL);
  EXPECT_EQ(mixer->Render_UseRenderList(0, device, rect, 0.0f, -1, nullptr), E_FAIL);
  device->SetRenderTarget(backBuffer, depth);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  ASSERT_EQ(engine->FrameMove(0, device, 1.0f, 0.0f), 0);
  Calls().clear();
  EXPECT_EQ(mixer->Render_UseRenderList(0, device, rect, 0.0f, 1, nullptr), 0);
  EXPECT_EQ(mixer->Render_UseRenderList(0, device, rect, 0.0f, 0, first), 0);  // skipped
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Second Render 0"}));
  EXPECT_TRUE(Near(capture.At(48, 16), 0xFFFF00));
  EXPECT_TRUE(Near(capture.At(16, 16), 0x000000));
  EXPECT_TRUE(Near(capture.At(48, 48), 0x000000));
  // the viewport is back on the offscreen one
  D3DVIEWPORT8 view{};
  device->GetViewport(&view);
  EXPECT_EQ(view.Width, kSize);
  EXPECT_EQ(view.X, 0u);
}

}  // namespace
}  // namespace enginetest
