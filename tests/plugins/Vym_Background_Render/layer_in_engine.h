// A render layer library loaded the way the program loads it: a scratch program folder whose
// DLLs/ is the build's, a flow file written by flowtool with the blur mixer and the layer, and
// the engine on a headless device drawing pos 0 into the captured back buffer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "QelSoundCaptureManager.h"
#include "dsound/capture_backend.h"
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

  // The blur mixer "SoftBlur" with one layer of the library under it, both shown on pos 0.
  template <typename Layer>
  void LoadLayerUnderBlur(const char* library, const char* instance, Layer*& layer) {
    LoadTree(std::string("mixer SoftBlur_Mixer \"SoftBlur\" 1\n  layer ") + library + " \"" + instance + "\" 2\n");
    if (HasFatalFailure()) return;
    mixer = engine->QueryMixer("SoftBlur");
    layer = static_cast<Layer*>(engine->QueryRender(instance));
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(layer, nullptr);
    mixer->Show(0, true);
    layer->Show(0, true);
  }

  void TearDown() override {
    if (soundTrack && engine) engine->SetOutputType(0, nullptr);
    EngineOnDevice::TearDown();
    if (soundTrack) DSoundSetCaptureBackend(nullptr);
  }

  // The engine's sound from now on comes from a mono 16-bit 44100 Hz track of square waves of
  // +-amplitude, as during a movie export.
  void PlaySoundTrack(int amplitude) {
    const std::filesystem::path path = folder.path / ("track" + std::to_string(amplitude) + ".wav");
    const std::uint32_t frames = 44100 * 20;
    std::vector<std::int16_t> samples(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
      samples[i] = static_cast<std::int16_t>((i / 50) % 2 ? amplitude : -amplitude);
    std::ofstream out(path, std::ios::binary);
    auto put = [&out](std::uint32_t v, int bytes) { out.write(reinterpret_cast<const char*>(&v), bytes); };
    out.write("RIFF", 4);
    put(36 + frames * 2, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    put(1, 2);  // PCM, mono, 44100 Hz, 16 bits
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(frames * 2, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(frames * 2));
    out.close();
    if (!soundTrack) {
      DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>());
      engine->GetSoundCaptureManager()->Initialization(engine, engine->GetLogger(), nullptr);
      soundTrack = true;
    }
    engine->SetOutputType(1, path.c_str());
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

  CQelMixerBase* mixer = nullptr;
  bool soundTrack = false;
};

}  // namespace plugintest
