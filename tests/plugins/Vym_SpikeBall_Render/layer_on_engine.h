// Shared ground of the sound-driven layer tests: a layer loaded through the plug-in manager
// from a flow file of one blur mixer, drawn by the engine on a headless device with its sound
// taken from a WAVE track, and the pictures read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "sound_test_util.h"

namespace layertest {

namespace fs = std::filesystem;
using enginetest::kSize;

inline int Brightness(DWORD p) {
  return static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF));
}

inline int LitPixels(const std::vector<DWORD>& picture, int above = 30) {
  int lit = 0;
  for (DWORD p : picture) lit += Brightness(p) > above;
  return lit;
}

inline long long TotalBrightness(const std::vector<DWORD>& picture) {
  long long sum = 0;
  for (DWORD p : picture) sum += Brightness(p);
  return sum;
}

// 30 s of a mono 16-bit 44100 Hz square wave swinging by +-amplitude (0: silence).
inline std::vector<uint8_t> SquareWave(int amplitude) {
  soundtest::WaveLayout wave;
  wave.data = soundtest::Samples(16, 1, 44100 * 30, [amplitude](int f, int) { return (f / 50) % 2 ? amplitude : -amplitude; });
  return soundtest::MakeWave(wave);
}

// The engine with the flow file's tree restored at a tempo of 120, the layer `instance` and
// its mixer shown on pos 0 and 1, and the sound taken from a silent track.
class LayerOnEngine : public enginetest::EngineOnDevice {
 protected:
  LayerOnEngine(const char* flowFile, const char* instance) : flowFile_(flowFile), instance_(instance) {}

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

    silentTrack = tracks.Write("silent.wav", SquareWave(0));
    loudTrack = tracks.Write("loud.wav", SquareWave(30000));
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>());
    engine->GetSoundCaptureManager()->Initialization(engine, engine->GetLogger(), nullptr);
    engine->SetOutputType(1, silentTrack.c_str());

    mixer = engine->QueryMixer("SoftBlur");
    render = engine->QueryRender(instance_.c_str());
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(render, nullptr);
    for (int pos = 0; pos < 2; ++pos) {
      mixer->Show(pos, true);
      render->Show(pos, true);
    }
  }

  void TearDown() override {
    if (engine) engine->SetOutputType(0, nullptr);
    EngineOnDevice::TearDown();  // the engine frees the layers and closes their libraries
    DSoundSetCaptureBackend(nullptr);
  }

  void Loud() { engine->SetOutputType(1, loudTrack.c_str()); }
  void Silent() { engine->SetOutputType(1, silentTrack.c_str()); }

  // One frame of pos at time; its picture.
  std::vector<DWORD> Picture(float time, float elapsed, int pos = 0) {
    Frame(pos, time, elapsed);
    return capture.pixels;
  }

  // The device lost and got back, as the program's recovery does.
  void ResetDevice() {
    ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
    ASSERT_EQ(engine->RestoreDeviceObjects(device), 0);
  }

  soundtest::TempDir tracks;
  std::string silentTrack, loudTrack;
  CQelMixerBase* mixer = nullptr;
  CQelRenderBase* render = nullptr;

 private:
  fs::path flowFile_;
  std::string instance_;
};

}  // namespace layertest
