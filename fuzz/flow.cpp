// Flow files: the layer tree the engine builds at start-up, plug-ins and all.
#include <cstdint>
#include <fstream>
#include <memory>

#include "QelRenderEngine.h"
#include "engine_folder.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::EngineFolder folder;
  static std::unique_ptr<CQelRenderEngine> engine = [] {
    auto e = std::make_unique<CQelRenderEngine>(folder.Path().c_str(), "ERR");
    if (e->Initilization(nullptr) != 0) fuzz::Fail("engine initialisation");
    return e;
  }();
  const std::string path = folder.File("System/flow.dll");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine->LoadFlowFile(nullptr, path.c_str());
  // What was built must also go again: the next load frees it.
  folder.DropLog();
  return 0;
}
