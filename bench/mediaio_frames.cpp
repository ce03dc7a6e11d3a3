// links: W52DX8SHOWDLL velmora_dshow
// Per-frame costs of media I/O: a camera frame into the render-to-buffer pixels, a movie frame
// fetched by number, a movie layer's step to its next frame (and the heap it leaves behind), a
// frame written to an AVI file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DShowMakeMovieByVFW32.h"
#include "DShowMovieReader.h"
#include "DShowRenderTexture.h"
#include "resident_memory.h"
#include "w52DX8ShowGrabManager.h"

namespace {

std::vector<BYTE> Frame(int width, int height) {
  const int row = (width * 3 + 3) & ~3;
  std::vector<BYTE> pixels(static_cast<std::size_t>(row) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 7);
  return pixels;
}

std::string MovieOf(int frames) {
  const auto path = std::filesystem::temp_directory_path() / "velmora_bench_movie.avi";
  CDShowMakeMovieByVFW32 writer;
  if (!writer.CreateFileA(path.string().c_str(), 320, 240, nullptr)) return {};
  std::vector<BYTE> pixels = Frame(320, 240);
  for (int i = 0; i < frames; ++i) writer.WriteStream(reinterpret_cast<DWORD*>(pixels.data()));
  return path.string();
}

void BM_CameraFrameIntoPixelBuffer(benchmark::State& state) {
  HRESULT hr;
  auto* renderer = new CDShowRenderTexture(nullptr, &hr);
  CMediaType mt;
  mt.SetType(&MEDIATYPE_Video);
  mt.SetSubtype(&MEDIASUBTYPE_RGB24);
  mt.SetFormatType(&FORMAT_VideoInfo);
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  vih->bmiHeader.biWidth = 640;
  vih->bmiHeader.biHeight = 480;
  vih->bmiHeader.biBitCount = 24;
  renderer->SetMediaType(&mt);
  auto* sample = new CMediaSample(640 * 3 * 480);
  sample->SetActualDataLength(640 * 3 * 480);
  for (auto _ : state) renderer->DoRenderSample(sample);
  state.SetItemsProcessed(state.iterations());
  sample->Release();
  renderer->Release();
}
BENCHMARK(BM_CameraFrameIntoPixelBuffer);

void BM_MovieFrameByNumber(benchmark::State& state) {
  const std::string path = MovieOf(60);
  CDShowMovieReader reader;
  if (path.empty() || !reader.Init(path.c_str())) {
    state.SkipWithError("no movie");
    return;
  }
  LONGLONG frame = 0;
  for (auto _ : state) benchmark::DoNotOptimize(reader.GetVideoFrame(frame++ % 60));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovieFrameByNumber);

// As the movie layer shows a frame: start and stop seeked to it on the running graph, then a
// wait for the grabbed picture. heap_bytes_per_step is what each step leaves on the heap; a
// movie shown for hours stays flat only when it is 0.
void BM_MovieLayerFrameStep(benchmark::State& state) {
  const std::string path = MovieOf(60);
  Cw52DX8ShowGrabManager manager;
  if (path.empty() || FAILED(manager.LoadMediaFile(path.c_str()))) {
    state.SkipWithError("no movie");
    return;
  }
  Cw52DX8ShowSimpleGrabInformation* info = manager.GetGrabInformation();
  LONGLONG frame = 0;
  auto step = [&] {
    info->m_dSampleTime = -1.0;
    manager.SetSETimePosition(frame++ % 60 * info->m_rtTimePerFrame + 1);
    manager.ForceRun();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (info->m_dSampleTime < 0.0)
      if (std::chrono::steady_clock::now() > until) return false;
      else std::this_thread::yield();
    return true;
  };
  // the buffers of every frame in place first
  for (int i = 0; i < 60; ++i)
    if (!step()) return state.SkipWithError("no frame");
  const long heapBefore = velmora_support::HeapInUseKb();
  for (auto _ : state)
    if (!step()) return state.SkipWithError("no frame");
  state.counters["heap_bytes_per_step"] =
      static_cast<double>(velmora_support::HeapInUseKb() - heapBefore) * 1024.0 / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovieLayerFrameStep)->MinTime(3.0)->UseRealTime();

void BM_WriteExportFrame(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "velmora_bench_export.avi";
  CDShowMakeMovieByVFW32 writer;
  if (!writer.CreateFileA(path.string().c_str(), 640, 480, nullptr)) {
    state.SkipWithError("cannot write");
    return;
  }
  std::vector<BYTE> pixels = Frame(640, 480);
  for (auto _ : state) writer.WriteStream(reinterpret_cast<DWORD*>(pixels.data()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteExportFrame);

}  // namespace
