// links: velmora_d3d8
// Cost of a frame of 1000 small textured quads through a ring-locked dynamic vertex buffer, of
// presenting a 640x480 back buffer into a sink, and of copying a render target into a managed
// texture. Run headless with LIBGL_ALWAYS_SOFTWARE=1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "d3d8/d3d8.h"
#include "headless_device.h"

namespace {

struct Quad {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct NullSink : ID3D8PresentSink {
  void OnPresent(IDirect3DSwapChain8*, HWND, const BYTE* bgra, UINT, UINT, INT) override {
    benchmark::DoNotOptimize(bgra[0]);
  }
};

// A 640 x 480 device without a depth buffer, or the benchmark skipped with the reason.
struct Device : testsupport::HeadlessDevice {
  explicit Device(benchmark::State& state) {
    if (const char* why = WhyNot(CreateDevice(640, 480, false))) state.SkipWithError(why);
  }
};

// state.range(0): 1 when every quad sets its blend states and texture again, as layers do; 2 with
// cylindrical wrapping on, which adds a geometry stage.
void BM_ThousandTexturedQuads(benchmark::State& state) {
  const bool restate = state.range(0) == 1;
  Device d(state);
  if (!d.device) return;
  IDirect3DDevice8* dev = d.device;
  IDirect3DTexture8* tex = nullptr;
  dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
  D3DLOCKED_RECT lr{};
  tex->LockRect(0, &lr, nullptr, 0);
  std::memset(lr.pBits, 0xA0, 64 * 64 * 4);
  tex->UnlockRect(0);
  constexpr UINT kCapacity = 256 * 4 * sizeof(Quad);
  IDirect3DVertexBuffer8* vb = nullptr;
  dev->CreateVertexBuffer(kCapacity, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_DEFAULT, &vb);
  dev->SetVertexShader(kFvf);
  dev->SetTexture(0, tex);
  dev->SetStreamSource(0, vb, sizeof(Quad));
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_WRAP0, state.range(0) == 2 ? D3DWRAP_U | D3DWRAP_V : 0);
  for (auto _ : state) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->BeginScene();
    UINT offset = 0;
    for (int i = 0; i < 1000; ++i) {
      const float x = static_cast<float>((i * 37) % 620), y = static_cast<float>((i * 53) % 460);
      DWORD flags = D3DLOCK_NOOVERWRITE;
      if (i == 0 || offset + 4 * sizeof(Quad) > kCapacity) {
        offset = 0;
        flags = D3DLOCK_DISCARD;
      }
      if (restate) {
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        dev->SetTexture(0, tex);
      }
      BYTE* p = nullptr;
      vb->Lock(offset, 4 * sizeof(Quad), &p, flags);
      const Quad q[4] = {{x, y, 0.5f, 1, 0x80FFFFFF, 0, 0}, {x + 16, y, 0.5f, 1, 0x80FFFFFF, 1, 0},
                         {x, y + 16, 0.5f, 1, 0x80FFFFFF, 0, 1}, {x + 16, y + 16, 0.5f, 1, 0x80FFFFFF, 1, 1}};
      std::memcpy(p, q, sizeof(q));
      vb->Unlock();
      dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, offset / sizeof(Quad), 2);
      offset += 4 * sizeof(Quad);
    }
    dev->EndScene();
    // Finishing the frame: a read of one pixel waits for the GL to draw it all.
    IDirect3DSurface8* bb = nullptr;
    IDirect3DSurface8* one = nullptr;
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    dev->CreateImageSurface(1, 1, D3DFMT_X8R8G8B8, &one);
    const RECT r{0, 0, 1, 1};
    const POINT at{0, 0};
    dev->CopyRects(bb, &r, 1, one, &at);
    one->Release();
    bb->Release();
  }
  dev->SetTexture(0, nullptr);
  dev->SetStreamSource(0, nullptr, 0);
  vb->Release();
  tex->Release();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandTexturedQuads)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Present640x480(benchmark::State& state) {
  Device d(state);
  if (!d.device) return;
  NullSink sink;
  D3D8SetPresentSink(d.device, &sink);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0);
  for (auto _ : state) d.device->Present(nullptr, nullptr, nullptr, nullptr);
  D3D8SetPresentSink(d.device, nullptr);
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_Present640x480)->Unit(benchmark::kMillisecond);

// The output window's way: pictures taken one present late into the window's own reused image.
// Each turn clears the back buffer (the frame's drawing) and presents; only the present is timed,
// as the render thread spends it.
struct LateSink : ID3D8PresentSink {
  std::vector<BYTE> picture;
  BYTE* PictureBuffer(HWND, UINT width, UINT height) override {
    picture.resize(static_cast<std::size_t>(width) * height * 4);
    return picture.data();
  }
  bool TakesPicturesLate() const override { return true; }
  void OnPresent(IDirect3DSwapChain8*, HWND, const BYTE* bgra, UINT, UINT, INT) override {
    benchmark::DoNotOptimize(bgra[0]);
  }
};

void BM_PresentTakenLate640x480(benchmark::State& state) {
  Device d(state);
  if (!d.device) return;
  LateSink sink;
  D3D8SetPresentSink(d.device, &sink);
  int frame = 0;
  for (auto _ : state) {
    d.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, frame++ & 0xFF, 30), 1.0f, 0);
    const auto started = std::chrono::steady_clock::now();
    d.device->Present(nullptr, nullptr, nullptr, nullptr);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  D3D8SetPresentSink(d.device, nullptr);
}
BENCHMARK(BM_PresentTakenLate640x480)->Unit(benchmark::kMillisecond)->UseManualTime();

// The output window's way before: the picture read back at once and copied into a new image.
struct CopyingSink : ID3D8PresentSink {
  void OnPresent(IDirect3DSwapChain8*, HWND, const BYTE* bgra, UINT width, UINT height, INT pitch) override {
    std::vector<BYTE> picture(static_cast<std::size_t>(width) * height * 4);
    for (UINT y = 0; y < height; ++y)
      std::memcpy(picture.data() + static_cast<std::size_t>(y) * width * 4, bgra + static_cast<std::ptrdiff_t>(y) * pitch,
                  width * 4u);
    benchmark::DoNotOptimize(picture.data());
  }
};

void BM_PresentCopiedIntoNewPicture(benchmark::State& state) {
  Device d(state);
  if (!d.device) return;
  CopyingSink sink;
  D3D8SetPresentSink(d.device, &sink);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0);
  for (auto _ : state) d.device->Present(nullptr, nullptr, nullptr, nullptr);
  D3D8SetPresentSink(d.device, nullptr);
}
BENCHMARK(BM_PresentCopiedIntoNewPicture)->Unit(benchmark::kMillisecond);

// A 512 x 512 render target copied into a managed texture, as the live input samples the final
// mix. state.range(0): 0 the copy alone (the texture is then only drawn with), 1 the copy and a
// read-only lock of the texture, 2 the copy made through an image surface in system memory (the
// way a copy between GL and a CPU copy goes), for the ratio in the same run.
void BM_RenderTargetIntoManagedTexture(benchmark::State& state) {
  Device d(state);
  if (!d.device) return;
  IDirect3DDevice8* dev = d.device;
  IDirect3DTexture8 *target = nullptr, *managed = nullptr;
  IDirect3DSurface8 *from = nullptr, *to = nullptr, *image = nullptr, *back = nullptr;
  dev->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target);
  dev->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed);
  dev->CreateImageSurface(512, 512, D3DFMT_A8R8G8B8, &image);
  if (!target || !managed || !image) {
    state.SkipWithError("no textures");
  } else {
    target->GetSurfaceLevel(0, &from);
    managed->GetSurfaceLevel(0, &to);
    dev->GetRenderTarget(&back);
    DWORD colour = 0;
    for (auto _ : state) {
      dev->SetRenderTarget(from, nullptr);
      dev->Clear(0, nullptr, D3DCLEAR_TARGET, colour += 0x010203, 1.0f, 0);
      dev->SetRenderTarget(back, nullptr);
      if (state.range(0) == 2) {
        dev->CopyRects(from, nullptr, 0, image, nullptr);
        dev->CopyRects(image, nullptr, 0, to, nullptr);
      } else {
        dev->CopyRects(from, nullptr, 0, to, nullptr);
      }
      if (state.range(0) == 1) {
        D3DLOCKED_RECT lr{};
        managed->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
        benchmark::DoNotOptimize(static_cast<const BYTE*>(lr.pBits)[0]);
        managed->UnlockRect(0);
      }
    }
  }
  SafeRelease(back);
  SafeRelease(to);
  SafeRelease(from);
  SafeRelease(image);
  SafeRelease(managed);
  SafeRelease(target);
}
BENCHMARK(BM_RenderTargetIntoManagedTexture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
