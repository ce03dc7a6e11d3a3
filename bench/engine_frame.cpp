// links: QelCore velmora_d3d8 w52DX8DLL
// Frame cost of the engine on the built program folder: a 640x480 back buffer, offscreen 512,
// the flow file's layers under the blur mixer; every frame is composed, presented and read back
// into a sink as the output window takes it. Run headless with LIBGL_ALWAYS_SOFTWARE=1; compare
// the figures of one run with each other.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "d3d8/d3d8.h"
#include "headless_device.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HeadlessDevice;

struct NullSink final : ID3D8PresentSink {
  void OnPresent(IDirect3DSwapChain8*, HWND, const BYTE* bgra, UINT, UINT, INT) override {
    benchmark::DoNotOptimize(bgra[0]);
  }
};

// An engine from before the layer warm-up has no switch for it and never warms up, so that
// compare.sh builds the same cases against it.
template <typename Engine>
void SetLayerWarmUp(Engine& engine, bool on) {
  if constexpr (requires { engine.SetLayerWarmUp(on); }) engine.SetLayerWarmUp(on);
}

// The program folder's engine on a headless device, set up the way the output view sets it up.
class Stage {
 public:
  explicit Stage(benchmark::State& state, bool warmUp = true) {
    folder_ = fs::temp_directory_path() / ("velmora_bench_frame_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "System");
    fs::create_directory_symlink(fs::path(VELMORA_PROGRAM_DIR) / "DLLs", folder_ / "DLLs");
    for (const char* media : {"Movie", "SWF", "TEXT", "Picture", "Texture", "3DModel"})
      if (fs::exists(fs::path(VELMORA_PROGRAM_DIR) / media))
        fs::create_directory_symlink(fs::path(VELMORA_PROGRAM_DIR) / media, folder_ / media);
    fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "System" / "flow.dll", folder_ / "System" / "flow.dll");

    if (const char* why = HeadlessDevice::WhyNot(headless_.CreateDevice(640, 480, false))) {
      state.SkipWithError(why);
      return;
    }
    device_ = headless_.device;
    D3D8SetPresentSink(device_, &sink_);
    // One depth surface for both the screen and the offscreen targets, as the view makes it.
    device_->CreateDepthStencilSurface(640, 512, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth_);
    device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_);

    engine_ = std::make_unique<CQelRenderEngine>(folder_.c_str(), "MSG");
    if (engine_->Initilization(nullptr) < 0 ||
        FAILED(engine_->LoadFlowFile(nullptr, (folder_ / "System" / "flow.dll").c_str()))) {
      state.SkipWithError("the program folder's flow file did not load");
      return;
    }
    engine_->SetOffscreenSize(512);
    engine_->SetScreenSize(640, 480);
    const D3DVIEWPORT8 view{0, 0, 640, 480, 0.0f, 1.0f};
    for (int pos = 0; pos < 2; ++pos) {
      engine_->SetScreenBackBuffer(pos, backBuffer_);
      engine_->SetScreenZBuffer(pos, pos == 0 ? depth_ : nullptr);
      engine_->SetScreenViewport(pos, view);
    }
    SetLayerWarmUp(*engine_, warmUp);
    const auto started = std::chrono::steady_clock::now();
    if (engine_->InitDeviceObjects(device_) < 0 || engine_->RestoreDeviceObjects(device_) < 0) {
      state.SkipWithError("the device objects were not restored");
      return;
    }
    restoreSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    restored_ = true;
    engine_->SetBPM(120);
    mixer_ = engine_->QueryMixer("SoftBlur");
    if (!mixer_) {
      state.SkipWithError("no blur mixer in the flow file");
      return;
    }
    mixer_->Show(0, true);
    ready_ = true;
  }

  ~Stage() {
    if (engine_ && restored_) {
      engine_->InvalidateDeviceObjects(device_);
      engine_->DeleteDeviceObjects(device_);
    }
    engine_.reset();
    SafeRelease(backBuffer_);
    SafeRelease(depth_);
    headless_.ReleaseDevice();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  bool Ready() const { return ready_; }
  double RestoreSeconds() const { return restoreSeconds_; }

  bool Show(const char* name, bool show) {
    CQelRenderBase* layer = engine_->QueryRender(name);
    if (!layer) return false;
    layer->Show(0, show);
    return true;
  }
  int LayerCount() const { return mixer_->GetRenderBaseNum(); }
  CQelRenderBase* Layer(int i) const { return mixer_->GetRenderBase(i); }

  // One frame of pos 0: composed, presented and read back.
  void Frame() {
    time_ += 0.025f;
    engine_->FrameMove(0, device_, time_, 0.025f);
    engine_->Render(0, device_, time_, 0.025f);
    device_->Present(nullptr, nullptr, nullptr, nullptr);
  }

 private:
  fs::path folder_;
  NullSink sink_;
  testsupport::HeadlessDevice headless_;
  IDirect3DDevice8* device_ = nullptr;  // the headless one
  IDirect3DSurface8* depth_ = nullptr;
  IDirect3DSurface8* backBuffer_ = nullptr;
  std::unique_ptr<CQelRenderEngine> engine_;
  CQelMixerBase* mixer_ = nullptr;
  bool restored_ = false, ready_ = false;
  double restoreSeconds_ = 0.0;
  float time_ = 1.0f;
};

void RunFrames(benchmark::State& state, Stage& stage) {
  for (int i = 0; i < 5; ++i) stage.Frame();  // first-show work out of the figure
  for (auto _ : state) stage.Frame();
}

void BM_FourLayersUnderBlur(benchmark::State& state) {
  Stage stage(state);
  if (!stage.Ready()) return;
  for (const char* name : {"GWheel", "GGear", "GKnot", "GBlob"})
    if (!stage.Show(name, true)) return state.SkipWithError(name);
  RunFrames(state, stage);
}
BENCHMARK(BM_FourLayersUnderBlur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmptyBlurMixer(benchmark::State& state) {
  Stage stage(state);
  if (!stage.Ready()) return;
  RunFrames(state, stage);
}
BENCHMARK(BM_EmptyBlurMixer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayerAlone(benchmark::State& state, const char* name) {
  Stage stage(state);
  if (!stage.Ready()) return;
  if (!stage.Show(name, true)) return state.SkipWithError(name);
  RunFrames(state, stage);
}
BENCHMARK_CAPTURE(BM_LayerAlone, GWheel, "GWheel")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerAlone, GWire, "GWire")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerAlone, Rail, "Rail")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LayerAlone, MovieParticle, "MovieParticle")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllLayers(benchmark::State& state) {
  Stage stage(state);
  if (!stage.Ready()) return;
  for (int i = 0; i < stage.LayerCount(); ++i) stage.Layer(i)->Show(0, true);
  RunFrames(state, stage);
}
BENCHMARK(BM_AllLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame of each layer shown for the first time after the device objects were
// restored, against the same layer's steady frame: a counter per layer, and "first_over_steady"
// the worst of them. The argument 1 restores with the layer classes warmed up (as the program
// does), 0 without, for the figure before it.
void BM_FirstShowOfEachLayer(benchmark::State& state) {
  Stage stage(state, state.range(0) != 0);
  if (!stage.Ready()) return;
  double worst = 0.0, firstTotal = 0.0;
  std::string worstName;
  // The show's own first frames (the mixer's first drawing frame, the final pass, the present)
  // are start-up, not a layer's first show: the last layer opens the show, and is measured last.
  const int count = stage.LayerCount();
  stage.Layer(count - 1)->Show(0, true);
  for (int k = 0; k < 3; ++k) stage.Frame();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      CQelRenderBase* layer = stage.Layer(i);
      for (int j = 0; j < count; ++j) stage.Layer(j)->Show(0, j == i);
      auto t0 = std::chrono::steady_clock::now();
      stage.Frame();
      const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      for (int k = 0; k < 3; ++k) stage.Frame();
      t0 = std::chrono::steady_clock::now();
      for (int k = 0; k < 4; ++k) stage.Frame();
      const double steady = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 4;
      firstTotal += first;
      state.counters[layer->GetInstanceID()] = first / steady;
      if (first / steady > worst) {
        worst = first / steady;
        worstName = layer->GetInstanceID();
      }
    }
  }
  state.counters["first_over_steady"] = worst;
  state.counters["first_frames_ms"] = firstTotal * 1000.0;
  state.counters["restore_ms"] = stage.RestoreSeconds() * 1000.0;
  state.SetLabel("worst: " + worstName);
}
BENCHMARK(BM_FirstShowOfEachLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
