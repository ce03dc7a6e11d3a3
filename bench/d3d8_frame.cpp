// links: velmora_d3d8
// Cost of a frame of 1000 small textured quads through a ring-locked dynamic vertex buffer, of
// 4096 blended lines with and without edge antialiasing, of presenting a 640x480 back buffer into
// a sink, and of copying a render target into a managed texture. Run headless with
// LIBGL_ALWAYS_SOFTWARE=1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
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

// Waits for the GL to draw everything so far: a read of one pixel of the back buffer.
void FinishFrame(IDirect3DDevice8* dev) {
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
    FinishFrame(dev);
  }
  dev->SetTexture(0, nullptr);
  dev->SetStreamSource(0, nullptr, 0);
  vb->Release();
  tex->Release();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandTexturedQuads)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

struct LineVertex {
  float x, y, z, rhw;
  DWORD colour;
};

// The quad a smooth line is drawn as (three pixels across, half a pixel past either end), as two
// triangles of a list, for the reference row below.
void AppendLineQuad(const LineVertex& a, const LineVertex& b, std::vector<LineVertex>& out) {
  const float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
  const float ax = len > 0.0f ? dx / len : 1.0f, ay = len > 0.0f ? dy / len : 0.0f;
  auto corner = [&](const LineVertex& end, float side, float along) {
    LineVertex c = end;
    c.x += -ay * 1.5f * side + ax * 0.5f * along;
    c.y += ax * 1.5f * side + ay * 0.5f * along;
    return c;
  };
  const LineVertex q0 = corner(a, -1, -1), q1 = corner(a, 1, -1), q2 = corner(b, -1, 1), q3 = corner(b, 1, 1);
  for (const LineVertex& c : {q0, q1, q2, q1, q3, q2}) out.push_back(c);
}

// 256 wire cubes of 16 lines each (a cube's outline in perspective, about 100 pixels across), in
// one indexed line list, blended by their alpha: the line load of the GWire grid.
// state.range(0): 0 the frame without the lines, 1 plain lines, 2 lines with edge antialiasing
// (quads from the device's geometry stage), 3 for reference the same quads as a triangle list
// expanded beforehand on the CPU (no geometry stage, no coverage, a picture of its own).
// state.range(1): 0 every cube on the same spot (the grid in silence), 1 the cubes spread over
// the target (a loud grid). Compare the rows of one run.
void BM_WireCubeLines(benchmark::State& state) {
  Device d(state);
  if (!d.device) return;
  IDirect3DDevice8* dev = d.device;
  constexpr int kCubes = 256;
  // Front face, back face (smaller, shifted), and the 16 lines the wire cube lists.
  static const float corners[8][2] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50},
                                      {-30, -42}, {38, -42}, {38, 26}, {-30, 26}};
  static const WORD lines[32] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4,
                                 0, 4, 4, 7, 7, 3, 3, 0, 1, 5, 5, 6, 6, 2, 2, 1};
  const bool spread = state.range(1) == 1;
  std::vector<LineVertex> vertices;
  std::vector<WORD> indices;
  for (int c = 0; c < kCubes; ++c) {
    const float cx = spread ? 20.0f + 600.0f * static_cast<float>(c % 16) / 15.0f : 320.0f;
    const float cy = spread ? 20.0f + 440.0f * static_cast<float>(c / 16) / 15.0f : 240.0f;
    for (const auto& k : corners) vertices.push_back({cx + k[0], cy + k[1], 0.5f, 1.0f, 0xFFE5E5E5});
    for (WORD i : lines) indices.push_back(static_cast<WORD>(i + c * 8));
  }
  std::vector<LineVertex> quads;
  for (std::size_t i = 0; i < indices.size(); i += 2) AppendLineQuad(vertices[indices[i]], vertices[indices[i + 1]], quads);

  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  const UINT vertexBytes = static_cast<UINT>(vertices.size() * sizeof(LineVertex));
  const UINT indexBytes = static_cast<UINT>(indices.size() * sizeof(WORD));
  dev->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb);
  dev->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
  BYTE* p = nullptr;
  if (!vb || !ib || FAILED(vb->Lock(0, 0, &p, 0))) {
    state.SkipWithError("no buffers");
    SafeRelease(vb);
    SafeRelease(ib);
    return;
  }
  std::memcpy(p, vertices.data(), vertexBytes);
  vb->Unlock();
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, indices.data(), indexBytes);
  ib->Unlock();
  dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_EDGEANTIALIAS, state.range(0) == 2);
  for (auto _ : state) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->BeginScene();
    if (state.range(0) == 1 || state.range(0) == 2) {
      dev->SetStreamSource(0, vb, sizeof(LineVertex));
      dev->SetIndices(ib, 0);
      dev->DrawIndexedPrimitive(D3DPT_LINELIST, 0, kCubes * 8, 0, kCubes * 16);
    } else if (state.range(0) == 3) {
      dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(quads.size() / 3), quads.data(), sizeof(LineVertex));
    }
    dev->EndScene();
    FinishFrame(dev);
  }
  dev->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  dev->SetIndices(nullptr, 0);
  dev->SetStreamSource(0, nullptr, 0);
  ib->Release();
  vb->Release();
  state.SetItemsProcessed(state.iterations() * (state.range(0) ? kCubes * 16 : 0));
}
BENCHMARK(BM_WireCubeLines)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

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
