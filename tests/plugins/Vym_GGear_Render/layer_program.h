// Shared ground of the layer tests that run a plug-in through the engine: a scratch program
// folder whose DLLs/ is the built one and whose System/flow.dll is the test's own small tree,
// loaded through the plug-in manager on a headless device, and helpers that read the pictures.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace programtest {

namespace fs = std::filesystem;
using enginetest::kSize;

inline int Brightness(DWORD p) { return static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)); }

// Pixels brighter than a faint glow.
inline int LitPixels(const std::vector<DWORD>& picture) {
  int lit = 0;
  for (DWORD p : picture) lit += Brightness(p) > 60;
  return lit;
}

inline int ChangedPixels(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  int changed = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int d = 0;
    for (int s = 0; s < 24; s += 8)
      d += std::abs(static_cast<int>((a[i] >> s) & 0xFF) - static_cast<int>((b[i] >> s) & 0xFF));
    changed += d > 24;
  }
  return changed;
}

// The engine with the tree of `flowFile` (a built flow file) loaded from a scratch program
// folder, restored, at a tempo of 120; the mixer "SoftBlur" and the layer `layerName` shown on
// pos 0.
class LayerProgram : public enginetest::EngineOnDevice {
 protected:
  LayerProgram(const char* flowFile, const char* layerName) : flowFile_(flowFile), layerName_(layerName) {}

  void SetUp() override {
    EngineOnDevice::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path root = folder.path;
    fs::create_directories(root / "System");
    fs::create_directory_symlink(fs::path(VELMORA_PROGRAM_DIR) / "DLLs", root / "DLLs");
    fs::copy_file(flowFile_, root / "System" / "flow.dll");
    ASSERT_EQ(engine->LoadFlowFile(nullptr, (root / "System" / "flow.dll").c_str()), S_OK) << folder.Log();
    Restore();
    engine->SetBPM(120);
    mixer = engine->QueryMixer("SoftBlur");
    layer = engine->QueryRender(layerName_);
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(layer, nullptr) << folder.Log();
    mixer->Show(0, true);
    layer->Show(0, true);
  }

  // One frame of pos 0 at `time`; its picture.
  std::vector<DWORD> Picture(float time, float elapsed) {
    Frame(0, time, elapsed);
    return capture.pixels;
  }

  CQelMixerBase* mixer = nullptr;
  CQelRenderBase* layer = nullptr;

 private:
  std::string flowFile_;
  const char* layerName_;
};

}  // namespace programtest
