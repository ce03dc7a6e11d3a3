// links: QelCore
// Applying a scene stores the preview's engine state and loads it into the output, on the main
// thread while the render thread waits: the records of a tree of 6 mixers with 8 layers each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelWorkFlow.h"
#include "Qel_FloatValue.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"

namespace {

// A layer that draws nothing. Its SetProperty registers a "Motion" group of six float variables,
// v0 to v5, each with public index i and value 0.5, so every layer gives the state records
// something to store.
class BenchLayer : public CQelRenderBase {
 public:
  void SetProperty(CQelMixerBase* mixer) override {
    CQelRenderBase::SetProperty(mixer);
    CQelParameter* group = RegisterParameter("Motion");
    for (int i = 0; i < 6; ++i) {
      auto* value = static_cast<CQel_FloatValue*>(group->NewVariable(("v" + std::to_string(i)).c_str(), 1, 0));
      value->SetPublicIndex(static_cast<BYTE>(i));
      value->SetValue(0.5f);
    }
  }
  // Returning 0 without drawing leaves only the state records to cost anything.
  HRESULT Render(int, IDirect3DDevice8*, CQelMixerBase*, float, float) override { return 0; }
};

struct Tree {
  // Registers 6 mixers with 8 BenchLayers each, 48 layers in all, in one work flow, after setting
  // the transition type to 1 with 1.0.
  Tree() {
    folder = std::filesystem::temp_directory_path() / "velmora_bench_engine_state";
    std::filesystem::create_directories(folder);
    engine = std::make_unique<CQelRenderEngine>(folder.c_str(), "MSG");
    engine->Initilization(nullptr);
    engine->SetTransitionType(1, 1.0f);
    CQelWorkFlow* flow = engine->NewWorkFlow();
    for (int m = 0; m < 6; ++m) {
      // The vectors own the mixers and layers, while the flow is given raw pointers to them.
      mixers.push_back(std::make_unique<CQelMixerBase>());
      flow->RegisterMixer(nullptr, mixers.back().get(), "M");
      for (int l = 0; l < 8; ++l) {
        layers.push_back(std::make_unique<BenchLayer>());
        flow->RegisterRenderBase(mixers.back().get(), layers.back().get());
      }
    }
  }
  ~Tree() {
    // Without this reset, members would be destroyed in reverse order, so the engine would outlive
    // the layers and mixers it was given.
    engine.reset();
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::unique_ptr<CQelRenderEngine> engine;
  std::vector<std::unique_ptr<CQelMixerBase>> mixers;
  std::vector<std::unique_ptr<BenchLayer>> layers;
};

void BM_ApplyPreviewToOutput(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    CMemFile file;
    {
      CArchive store(&file, CArchive::store);
      tree.engine->Serialize(1, store);
      store.Close();
    }
    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    // The same engine loads back what it stored: 1 goes with the store archive, 0 with the load
    // archive.
    benchmark::DoNotOptimize(tree.engine->Serialize(0, load));
  }
}
BENCHMARK(BM_ApplyPreviewToOutput);

}  // namespace
