// A render layer library loaded the way the program loads it: a scratch program folder whose
// DLLs/ is the build's, a flow file written by flowtool with the blur mixer and the layer, and
// the engine on a headless device drawing pos 0 into the captured back buffer.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "flowtool_run.h"

namespace plugintest {

class LayerInEngine : public enginetest::EngineOnDevice {
 protected:
  // tree: the flow description after its identify line.
  void LoadTree(const std::string& tree) {
    namespace fs = std::filesystem;
    const fs::path root = folder.path;
    fs::create_directories(root / "System");
    fs::create_directory_symlink(fs::path(VELMORA_PROGRAM_DIR) / "DLLs", root / "DLLs");
    const FlowToolResult written = RunFlowTool("identify \"LAYER-TEST\"\n" + tree, root / "System" / "flow.dll");
    ASSERT_EQ(written.exitCode, 0) << written.errors;
    ASSERT_EQ(engine->LoadFlowFile(nullptr, (root / "System" / "flow.dll").c_str()), S_OK) << folder.Log();
    Restore();
  }

  // One frame of pos 0; its picture.
  std::vector<DWORD> Picture(float time, float elapsed) {
    Frame(0, time, elapsed);
    return capture.pixels;
  }

  static int Brightness(DWORD p) {
    return static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
  }
  // Pixels brighter than a faint glow.
  static int LitPixels(const std::vector<DWORD>& picture, int threshold = 60) {
    int lit = 0;
    for (DWORD p : picture) lit += Brightness(p) > threshold;
    return lit;
  }
  static int ChangedPixels(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int tolerance = 24) {
    int changed = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      int d = 0;
      for (int s = 0; s < 24; s += 8)
        d += std::abs(static_cast<int>((a[i] >> s) & 0xFF) - static_cast<int>((b[i] >> s) & 0xFF));
      changed += d > tolerance;
    }
    return changed;
  }
  // Mean of one channel (shift 16 red, 8 green, 0 blue) over the picture.
  static double Mean(const std::vector<DWORD>& picture, int shift) {
    double sum = 0.0;
    for (DWORD p : picture) sum += (p >> shift) & 0xFF;
    return picture.empty() ? 0.0 : sum / static_cast<double>(picture.size());
  }
};

}  // namespace plugintest
