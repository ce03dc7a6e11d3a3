// links: QelCore velmora_app_base
// What the door's read check costs the frame: the frame reads values through their getters all
// the time, and with the door guarding the engine every read asks it first. The same reads with
// no guard installed (tests of the engine alone), with the guard from inside the render thread's
// frame (the output running), and from the UI thread under a hold (a pane reading what it shows).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QelParameter.h"
#include "QelRenderEngine.h"
#include "Qel_FloatValue.h"
#include "Qel_VectorValue.h"
#include "velmEngineDoor.h"

namespace {

constexpr int kValues = 64;

struct Values {
  Values() {
    folder = std::filesystem::temp_directory_path() / "velmora_bench_value_reads";
    std::filesystem::create_directories(folder);
    engine = std::make_unique<CQelRenderEngine>(folder.c_str(), "MSG");
    engine->Initilization(nullptr);
    CQelParameter* group = engine->RegisterParameter("Bench");
    for (int i = 0; i < kValues; ++i) {
      const std::string name = "v" + std::to_string(i);
      floats.push_back(static_cast<CQel_FloatValue*>(group->NewVariable(name.c_str(), 1, 0)));
      vectors.push_back(static_cast<CQel_VectorValue*>(group->NewVariable(("w" + name).c_str(), 5, 0)));
    }
  }
  ~Values() {
    door.Guard(nullptr);
    engine.reset();
    std::filesystem::remove_all(folder);
  }
  // A float and a vector of each pair, as a layer reads its values for a frame.
  float ReadAll() const {
    float sum = 0.0f;
    for (int i = 0; i < kValues; ++i) sum += floats[i]->GetValue(0) + vectors[i]->GetValue(0).y;
    return sum;
  }

  std::filesystem::path folder;
  std::unique_ptr<CQelRenderEngine> engine;
  std::vector<CQel_FloatValue*> floats;
  std::vector<CQel_VectorValue*> vectors;
  velmEngineDoor door;
};

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kValues * 2);
  state.SetLabel("items: value reads");
}

void BM_ValueReadsUnguarded(benchmark::State& state) {
  Values values;
  for (auto _ : state) benchmark::DoNotOptimize(values.ReadAll());
  Report(state);
}
BENCHMARK(BM_ValueReadsUnguarded);

void BM_ValueReadsInTheFrame(benchmark::State& state) {
  Values values;
  values.door.Guard(values.engine.get());
  values.door.SetRenderThread(std::this_thread::get_id());
  {
    velmEngineDoor::Frame frame(values.door);
    for (auto _ : state) benchmark::DoNotOptimize(values.ReadAll());
  }
  values.door.SetRenderThread(std::thread::id());
  Report(state);
}
BENCHMARK(BM_ValueReadsInTheFrame);

void BM_ValueReadsUnderAHold(benchmark::State& state) {
  Values values;
  values.door.Guard(values.engine.get());
  // A render thread is named (so the reads are checked) but draws nothing in this measurement.
  values.door.SetRenderThread(std::thread::id());
  std::thread named([&] { values.door.SetRenderThread(std::this_thread::get_id()); });
  named.join();
  {
    velmEngineDoor::Hold hold(&values.door, "bench");
    for (auto _ : state) benchmark::DoNotOptimize(values.ReadAll());
  }
  values.door.SetRenderThread(std::thread::id());
  Report(state);
}
BENCHMARK(BM_ValueReadsUnderAHold);

}  // namespace
