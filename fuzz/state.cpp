// Engine state records (scenes, takes, apply to screen) loaded into both pos over a small tree
// with a value of every kind. A loaded record may start a transition, which must end.
#include <cstdint>
#include <memory>
#include <vector>

#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelWorkFlow.h"
#include "engine_folder.h"
#include "every_value_layer.h"
#include "fuzz_support.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"

namespace {

struct Tree {
  fuzz::EngineFolder folder;
  std::unique_ptr<CQelRenderEngine> engine;
  std::vector<std::unique_ptr<CQelMixerBase>> mixers;
  std::vector<std::unique_ptr<EveryValueLayer>> layers;

  Tree() {
    engine = std::make_unique<CQelRenderEngine>(folder.Path().c_str(), "ERR");
    if (engine->Initilization(nullptr) != 0) fuzz::Fail("engine initialisation");
    CQelWorkFlow* flow = engine->NewWorkFlow();
    for (int i = 0; i < 2; ++i) mixers.push_back(std::make_unique<CQelMixerBase>());
    mixers[0]->SetInstanceID("M0");
    mixers[1]->SetInstanceID("M1");
    flow->RegisterMixer(nullptr, mixers[0].get(), "M0");
    flow->RegisterMixer(mixers[0].get(), mixers[1].get(), "M1");
    for (int i = 0; i < 3; ++i) {
      layers.push_back(std::make_unique<EveryValueLayer>());
      layers.back()->SetInstanceID(i == 0 ? "L0" : i == 1 ? "L1" : "G");
    }
    flow->RegisterRenderBase(mixers[0].get(), layers[0].get());
    flow->RegisterRenderBase(mixers[1].get(), layers[1].get());
    engine->RegisterRenderBase(layers[2].get());
  }
  ~Tree() { engine.reset(); }
};

bool Load(CQelRenderEngine& engine, int pos, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  return engine.Serialize(pos, ar);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  CQelRenderEngine& engine = *tree.engine;
  Load(engine, 1, data, size);
  Load(engine, 0, data, size);
  // A frame starts what the record asked for; a quarter of an hour later at the default tempo
  // any transition it may start is over. The clock runs on across inputs, as in a show.
  static double time = 0;
  const float steps[] = {0.05f, 900.0f, 0.05f};
  for (float step : steps) {
    time += step;
    engine.FrameMove(0, nullptr, static_cast<float>(time), step);
  }
  FUZZ_CHECK(!engine.IsTransitioning());
  // The state read back must store again.
  CMemFile out;
  CArchive ar(&out, CArchive::store);
  engine.Serialize(0, ar);
  engine.Serialize(1, ar);
  ar.Close();
  tree.folder.DropLog();
  return 0;
}
