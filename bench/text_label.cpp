// links: w52DX8DLL velmora_d3d8
// A head-up label as the layers draw it every frame: its text put into its texture, then one
// textured quad. 100 labels per iteration, read back once; the figure is per label.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "DX8AdvancedFont.h"
#include "d3d8/d3d8.h"
#include "headless_device.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

void Labels(benchmark::State& state, bool changingText) {
  testsupport::HeadlessDevice headless;
  if (const char* why = headless.WhyNot(headless.CreateDevice(640, 480, false, D3DCREATE_HARDWARE_VERTEXPROCESSING)))
    return state.SkipWithError(why);
  IDirect3DDevice8* dev = headless.device;
  {
    CDX8AdvancedFont font("Arial", 16);
    if (FAILED(font.InitDeviceObjects(dev, 256, 16, ""))) state.SkipWithError("no font");
    IDirect3DSurface8* bb = nullptr;
    IDirect3DSurface8* one = nullptr;
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    dev->CreateImageSurface(1, 1, D3DFMT_X8R8G8B8, &one);
    dev->SetVertexShader(kFvf);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    int frame = 0;
    char text[64];
    auto labels = [&] {
      dev->BeginScene();
      for (int i = 0; i < 100; ++i) {
        // a rail station's name and speed: the same every frame, or a figure that counts
        std::snprintf(text, sizeof text, "STATION %02d  %d km/h", i % 8, changingText ? frame * 100 + i : 120);
        font.RenderTexture(text);
        const float x = static_cast<float>((i * 37) % 400), y = static_cast<float>((i * 53) % 460);
        const Vertex quad[4] = {{x, y, 0, 1, 0xFFFFFFFF, 0, 0}, {x + 256, y, 0, 1, 0xFFFFFFFF, 1, 0},
                                {x, y + 16, 0, 1, 0xFFFFFFFF, 0, 1}, {x + 256, y + 16, 0, 1, 0xFFFFFFFF, 1, 1}};
        dev->SetTexture(0, font.GetTexture());
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
      }
      dev->EndScene();
      const RECT r{0, 0, 1, 1};
      const POINT at{0, 0};
      dev->CopyRects(bb, &r, 1, one, &at);
      ++frame;
    };
    labels();  // the face matched and its glyphs loaded once, out of the figure
    for (auto _ : state) labels();
    dev->SetTexture(0, nullptr);
    one->Release();
    bb->Release();
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["s_per_label"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

void BM_HeadUpLabel(benchmark::State& state) { Labels(state, false); }
BENCHMARK(BM_HeadUpLabel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeadUpLabelChangingText(benchmark::State& state) { Labels(state, true); }
BENCHMARK(BM_HeadUpLabelChangingText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
