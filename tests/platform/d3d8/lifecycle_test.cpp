// Presenting into a sink, device loss and reset, and the device used from two threads in turn.
#include <atomic>
#include <thread>

#include "D3D8Fixture.h"

namespace d3d8test {
namespace {

using CapturingSink = testsupport::PresentCapture;

using LifecycleTest = DeviceTest;

TEST_F(LifecycleTest, PresentHandsTheBackBufferToTheSinkTopRowFirst) {
  CapturingSink sink;
  ASSERT_EQ(D3D8SetPresentSink(dev_, &sink), S_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
  const D3DRECT top{0, 0, 64, 4};
  dev_->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0, 255, 0, 0), 1.0f, 0);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(sink.count, 1);
  EXPECT_EQ(sink.w, 64u);
  EXPECT_EQ(sink.h, 64u);
  EXPECT_EQ(sink.argb[0], 0xFFFF0000u);  // an X8 back buffer presents opaque
  EXPECT_EQ(sink.argb[63 * 64] & 0xFFFFFF, 0x0000FFu);

  // An additional swap chain presents its own back buffer for its own window.
  D3DPRESENT_PARAMETERS pp = pp_;
  pp.BackBufferWidth = 16;
  pp.BackBufferHeight = 8;
  pp.hDeviceWindow = reinterpret_cast<HWND>(0x1234);
  IDirect3DSwapChain8* chain = nullptr;
  ASSERT_EQ(dev_->CreateAdditionalSwapChain(&pp, &chain), D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(dev_->GetDepthStencilSurface(&depth), D3D_OK);
  IDirect3DSurface8* bb = nullptr;
  ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  ASSERT_EQ(dev_->SetRenderTarget(bb, nullptr), D3D_OK);
  dev_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
  ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(sink.lastChain, chain);
  EXPECT_EQ(sink.lastWindow, pp.hDeviceWindow);
  EXPECT_EQ(sink.w, 16u);
  EXPECT_EQ(sink.argb[5] & 0xFFFFFF, 0x00FF00u);
  IDirect3DSurface8* main = nullptr;
  dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &main);
  dev_->SetRenderTarget(main, depth);
  depth->Release();
  main->Release();
  bb->Release();
  chain->Release();
  D3D8SetPresentSink(dev_, nullptr);
}

// A sink like the output window: it takes each chain's pictures one present late, written
// straight into its own buffer.
struct LateSink : CapturingSink {
  BYTE* PictureBuffer(HWND, UINT width, UINT height) override {
    own.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return own.data();
  }
  bool TakesPicturesLate() const override { return true; }
  void OnPresent(IDirect3DSwapChain8* chain, HWND window, const BYTE* bgra, UINT width, UINT height,
                 INT pitch) override {
    intoOwnBuffer = bgra == own.data();
    CapturingSink::OnPresent(chain, window, bgra, width, height, pitch);
  }
  std::vector<BYTE> own;
  bool intoOwnBuffer = false;
};

TEST_F(LifecycleTest, SinkThatTakesPicturesLateGetsEachFrameAtTheNextPresentInItsOwnBuffer) {
  LateSink sink;
  ASSERT_EQ(D3D8SetPresentSink(dev_, &sink), S_OK);
  const D3DCOLOR colours[3] = {D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(0, 0, 255)};
  for (int frame = 0; frame < 3; ++frame) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, colours[frame], 1.0f, 0);
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(sink.count, frame) << "the first present hands on nothing yet";
    if (frame == 0) continue;
    EXPECT_TRUE(sink.intoOwnBuffer);
    EXPECT_EQ(sink.w, 64u);
    EXPECT_EQ(sink.argb[0], 0xFF000000u | (colours[frame - 1] & 0xFFFFFF)) << "frame " << frame;
    EXPECT_EQ(sink.argb[64 * 64 - 1], 0xFF000000u | (colours[frame - 1] & 0xFFFFFF));
  }
  D3D8SetPresentSink(dev_, nullptr);
}

// Draws picture `k` into the back buffer of the given size and returns it as the sink should
// get it: a ground with a block whose place and colours move with k, so that rows, columns,
// channels and alpha all show. Alpha is drawn below 255: an X8 back buffer presents opaque.
std::vector<DWORD> DrawPicture(IDirect3DDevice8* dev, int k, UINT width, UINT height) {
  const DWORD ground = D3DCOLOR_ARGB(0, 10 + k, 100, 200 - k), block = D3DCOLOR_ARGB(0x40, 250, 20 + k, 30);
  const D3DRECT r{k % 5, 1 + k % 3, static_cast<LONG>(width / 2) + k % 4, static_cast<LONG>(height / 3) + k % 2};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, ground, 1.0f, 0);
  dev->Clear(1, &r, D3DCLEAR_TARGET, block, 1.0f, 0);
  std::vector<DWORD> want(static_cast<std::size_t>(width) * height);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      const bool in = static_cast<LONG>(x) >= r.x1 && static_cast<LONG>(x) < r.x2 && static_cast<LONG>(y) >= r.y1 &&
                      static_cast<LONG>(y) < r.y2;
      want[y * width + x] = (in ? block : ground) | 0xFF000000u;
    }
  return want;
}

// The part of a picture inside a rectangle, rows top first.
std::vector<DWORD> Crop(const std::vector<DWORD>& picture, UINT width, const RECT& r) {
  std::vector<DWORD> out;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) out.push_back(picture[static_cast<std::size_t>(y) * width + x]);
  return out;
}

TEST_F(LifecycleTest, LateSinkGetsThePreviousPicturesExactPixelsAcrossASourceRectangleAResetAndASizeChange) {
  LateSink sink;
  ASSERT_EQ(D3D8SetPresentSink(dev_, &sink), S_OK);
  std::vector<DWORD> before = DrawPicture(dev_, 0, kSize, kSize);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(sink.count, 0);
  // Each present hands over the one before, whole or the source rectangle it was presented with.
  const RECT part{8, 4, 40, 36};
  std::vector<DWORD> now = DrawPicture(dev_, 1, kSize, kSize);
  ASSERT_EQ(dev_->Present(&part, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(sink.count, 1);
  EXPECT_TRUE(sink.intoOwnBuffer);
  EXPECT_EQ(sink.w, kSize);
  EXPECT_EQ(sink.argb, before);
  DrawPicture(dev_, 2, kSize, kSize);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(sink.count, 2);
  EXPECT_EQ(sink.w, 32u);
  EXPECT_EQ(sink.h, 32u);
  EXPECT_EQ(sink.argb, Crop(now, kSize, part));

  // A reset to a new size replaces the swap chain: the picture waiting from before it goes with
  // the old storage, and the next ones come at the new size.
  D3DPRESENT_PARAMETERS pp = pp_;
  pp.BackBufferWidth = 48;
  pp.BackBufferHeight = 40;
  ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
  before = DrawPicture(dev_, 3, 48, 40);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(sink.count, 2);
  for (int k = 4; k < 7; ++k) {
    now = DrawPicture(dev_, k, 48, 40);
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(sink.count, k - 1);
    EXPECT_EQ(sink.w, 48u);
    EXPECT_EQ(sink.h, 40u);
    EXPECT_EQ(sink.argb, before) << "picture " << k - 1;
    before = now;
  }
  D3D8SetPresentSink(dev_, nullptr);
}

TEST_F(LifecycleTest, PictureWaitingForASinkThatWasReplacedGoesToNoOther) {
  LateSink first, second;
  ASSERT_EQ(D3D8SetPresentSink(dev_, &first), S_OK);
  DrawPicture(dev_, 0, kSize, kSize);
  dev_->Present(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(D3D8SetPresentSink(dev_, &second), S_OK);
  const std::vector<DWORD> own = DrawPicture(dev_, 1, kSize, kSize);
  dev_->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(first.count, 0);
  EXPECT_EQ(second.count, 0);
  DrawPicture(dev_, 2, kSize, kSize);
  dev_->Present(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(second.count, 1);
  EXPECT_EQ(second.argb, own);

  // Removed and set again: what waited before the removal is not handed over either.
  ASSERT_EQ(D3D8SetPresentSink(dev_, nullptr), S_OK);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(D3D8SetPresentSink(dev_, &second), S_OK);
  dev_->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(second.count, 1);
  EXPECT_EQ(first.count, 0);
  D3D8SetPresentSink(dev_, nullptr);
}

TEST_F(LifecycleTest, WithALateSinkTheBackBufferReadsTheFrameBeingDrawnAndTheFrontBufferTheLastPresented) {
  // What an export or a thumbnail reads: the back buffer as drawn so far, before its present.
  LateSink sink;
  ASSERT_EQ(D3D8SetPresentSink(dev_, &sink), S_OK);
  const std::vector<DWORD> presented = DrawPicture(dev_, 0, kSize, kSize);
  ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const std::vector<DWORD> drawing = DrawPicture(dev_, 1, kSize, kSize);
  EXPECT_EQ(testsupport::ReadBackBuffer(dev_), drawing);
  IDirect3DSurface8* front = nullptr;
  ASSERT_EQ(dev_->CreateImageSurface(kSize, kSize, D3DFMT_A8R8G8B8, &front), D3D_OK);
  ASSERT_EQ(dev_->GetFrontBuffer(front), D3D_OK);
  EXPECT_EQ(Read(front), presented);
  front->Release();
  D3D8SetPresentSink(dev_, nullptr);
}

TEST_F(LifecycleTest, PicturesKeptForALateSinkGoWithTheirSwapChainAndWithAReset) {
  ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
  const UINT baseline = D3D8LiveGLObjectCount(dev_);
  LateSink sink;
  ASSERT_EQ(D3D8SetPresentSink(dev_, &sink), S_OK);
  D3DPRESENT_PARAMETERS pp = pp_;
  pp.hDeviceWindow = reinterpret_cast<HWND>(0x1234);
  IDirect3DSwapChain8* chain = nullptr;
  ASSERT_EQ(dev_->CreateAdditionalSwapChain(&pp, &chain), D3D_OK);
  IDirect3DSurface8 *main = nullptr, *other = nullptr, *depth = nullptr;
  dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &main);
  chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &other);
  dev_->GetDepthStencilSurface(&depth);
  for (int i = 0; i < 3; ++i) {
    dev_->SetRenderTarget(other, depth);
    DrawPicture(dev_, i, kSize, kSize);
    ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    dev_->SetRenderTarget(main, depth);
    DrawPicture(dev_, i, kSize, kSize);
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  EXPECT_EQ(sink.count, 4);
  // The chain goes right after its present, while its kept picture is still where it was drawn:
  // a target made next, perhaps under a freed GL name, is drawn into all the same.
  dev_->SetRenderTarget(other, depth);
  DrawPicture(dev_, 3, kSize, kSize);
  ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  other->Release();
  chain->Release();
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(dev_->CreateRenderTarget(kSize, kSize, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &target), D3D_OK);
  ASSERT_EQ(dev_->SetRenderTarget(target, depth), D3D_OK);
  const std::vector<DWORD> drawn = DrawPicture(dev_, 4, kSize, kSize);
  EXPECT_EQ(Read(target), drawn);
  dev_->SetRenderTarget(main, depth);
  target->Release();
  depth->Release();
  main->Release();
  ASSERT_EQ(D3D8SimulateDeviceLost(dev_), S_OK);
  EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ASSERT_EQ(D3D8SimulateFocusRegained(dev_), S_OK);
  ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
  EXPECT_EQ(D3D8LiveGLObjectCount(dev_), baseline);
  D3D8SetPresentSink(dev_, nullptr);
}

TEST_F(LifecycleTest, DynamicBufferDiscardedEveryFrameDrawsEachFramesOwnVertices) {
  // Frames presented late: a buffer turned to while an earlier frame may still be drawn from it
  // would show another frame's vertices.
  LateSink sink;
  ASSERT_EQ(D3D8SetPresentSink(dev_, &sink), S_OK);
  struct Vertex {
    float x, y, z, rhw;
    DWORD colour;
  };
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev_->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                     D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &vb),
            D3D_OK);
  dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev_->SetStreamSource(0, vb, sizeof(Vertex));
  auto colourOf = [](int frame) { return static_cast<DWORD>(0xFF000000u | ((frame * 37) & 0xFF) << 8 | 0x40); };
  for (int frame = 0; frame < 8; ++frame) {
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    const DWORD c = colourOf(frame);
    const Vertex quad[4] = {{0, 0, 0.5f, 1, c}, {64, 0, 0.5f, 1, c}, {0, 64, 0.5f, 1, c}, {64, 64, 0.5f, 1, c}};
    std::memcpy(p, quad, sizeof(quad));
    vb->Unlock();
    dev_->BeginScene();
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    dev_->EndScene();
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    if (frame > 0) {
      EXPECT_EQ(sink.argb[32 * 64 + 32], colourOf(frame - 1)) << "frame " << frame - 1;
    }
  }
  dev_->SetStreamSource(0, nullptr, 0);
  dev_->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  vb->Release();
  D3D8SetPresentSink(dev_, nullptr);
}

TEST_F(LifecycleTest, LossResetAndRestoreCycleWithoutLeakingGlObjects) {
  CapturingSink sink;
  D3D8SetPresentSink(dev_, &sink);
  auto frame = [&] {
    // What a program does when its device objects are restored: default-pool resources.
    IDirect3DTexture8* rt = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    ASSERT_EQ(dev_->CreateVertexBuffer(256, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
    struct V {
      float x, y, z, rhw;
      DWORD c;
    };
    BYTE* p = nullptr;
    vb->Lock(0, 0, &p, D3DLOCK_DISCARD);
    const V q[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {64, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 64, 0.5f, 1, 0xFFFFFFFF}};
    std::memcpy(p, q, sizeof(q));
    vb->Unlock();
    dev_->SetTexture(0, rt);
    dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    dev_->SetStreamSource(0, vb, sizeof(V));
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev_->BeginScene();
    dev_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    dev_->EndScene();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
    dev_->SetTexture(0, nullptr);
    dev_->SetStreamSource(0, nullptr, 0);
    rt->Release();
    vb->Release();
  };
  UINT objectsAfterFirst = 0;
  for (int i = 0; i < 100; ++i) {
    frame();
    ASSERT_EQ(D3D8SimulateDeviceLost(dev_), S_OK);
    ASSERT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    ASSERT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(dev_->Reset(&pp_), D3DERR_DEVICELOST);  // too early: the focus has not come back
    ASSERT_EQ(D3D8SimulateFocusRegained(dev_), S_OK);
    ASSERT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(dev_->Reset(&pp_), D3D_OK);
    ASSERT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    if (i == 0) objectsAfterFirst = D3D8LiveGLObjectCount(dev_);
  }
  EXPECT_GT(objectsAfterFirst, 0u);
  EXPECT_EQ(D3D8LiveGLObjectCount(dev_), objectsAfterFirst);
  EXPECT_EQ(sink.count, 100);
  D3D8SetPresentSink(dev_, nullptr);
}

TEST_F(LifecycleTest, ResetFailsWhileADefaultPoolTextureLives) {
  IDirect3DTexture8* live = nullptr;
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &live), D3D_OK);
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);  // unusable until a reset succeeds
  live->Release();
  EXPECT_EQ(dev_->Reset(&pp_), D3D_OK);  // managed resources may live on
  EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
  // A back buffer still held by the program also blocks the reset.
  IDirect3DSurface8* bb = nullptr;
  dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_INVALIDCALL);
  bb->Release();
  EXPECT_EQ(dev_->Reset(&pp_), D3D_OK);
  managed->Release();
  // Still counted after resets have replaced the device's own surfaces.
  ASSERT_EQ(dev_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &live), D3D_OK);
  EXPECT_EQ(dev_->Reset(&pp_), D3DERR_INVALIDCALL);
  live->Release();
  EXPECT_EQ(dev_->Reset(&pp_), D3D_OK);
}

TEST_F(LifecycleTest, ReleasedDeviceIsFreedOnceItsObjectsAreGone) {
  // The device holds its factory; the factory's count shows whether the device is gone.
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(dev_->CreateTexture(8, 8, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  texture->GetSurfaceLevel(1, &level);
  dev_->SetTexture(0, texture);
  DWORD block = 0;
  ASSERT_EQ(dev_->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);  // holds the texture too
  texture->Release();
  EXPECT_EQ(dev_->Release(), 0u);
  dev_ = nullptr;
  d3d_->AddRef();
  EXPECT_EQ(d3d_->Release(), 2u);  // the application's surface keeps the device
  level->Release();                // the last object: the device goes with it
  d3d_->AddRef();
  EXPECT_EQ(d3d_->Release(), 1u);
}

TEST_F(LifecycleTest, ResetRestoresDefaultStatesAndTheNewSize) {
  dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  D3DPRESENT_PARAMETERS pp = pp_;
  pp.BackBufferWidth = 40;
  pp.BackBufferHeight = 30;
  ASSERT_EQ(dev_->Reset(&pp), D3D_OK);
  DWORD v = 0;
  dev_->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CCW));
  dev_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_DISABLE));
  dev_->GetTextureStageState(0, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
  dev_->GetRenderState(D3DRS_ZENABLE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DZB_TRUE));
  D3DVIEWPORT8 vp{};
  dev_->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 40u);
  EXPECT_EQ(vp.Height, 30u);
  IDirect3DSurface8* bb = nullptr;
  dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DSURFACE_DESC d{};
  bb->GetDesc(&d);
  EXPECT_EQ(d.Width, 40u);
  bb->Release();
}

TEST_F(LifecycleTest, ScenesDoNotNest) {
  EXPECT_EQ(dev_->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->BeginScene(), D3D_OK);
  EXPECT_EQ(dev_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev_->EndScene(), D3D_OK);
}

TEST_F(LifecycleTest, TwoThreadsUseTheDeviceInTurn) {
  // A render thread draws frames (keeping the context inside its scenes) while this thread
  // makes and fills textures, as the program's UI thread does.
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::atomic<int> failures{0};
  std::thread render([&] {
    struct V {
      float x, y, z, rhw;
      DWORD c;
    };
    const V tri[3] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {64, 0, 0.5f, 1, 0xFFFF0000}, {0, 64, 0.5f, 1, 0xFFFF0000}};
    while (!stop) {
      if (dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0) != D3D_OK) ++failures;
      dev_->BeginScene();
      dev_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
      if (dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)) != D3D_OK) ++failures;
      dev_->EndScene();
      if (dev_->Present(nullptr, nullptr, nullptr, nullptr) != D3D_OK) ++failures;
      ++frames;
    }
  });
  for (int i = 0; i < 20; ++i) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    std::memset(lr.pBits, 0x7F, 16 * 16 * 4);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    t->Release();
  }
  while (frames < 5) std::this_thread::yield();
  stop = true;
  render.join();
  EXPECT_EQ(failures.load(), 0);
  const auto px = ReadBackBuffer();
  EXPECT_EQ(px[2 * 64 + 2] & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
}  // namespace d3d8test
