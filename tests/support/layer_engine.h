// A layer in an engine: the engine on a headless device in a scratch program folder whose DLLs/
// is the build's, its tree loaded through the plug-in manager from a flow file, the blur mixer
// "SoftBlur" at its top, the sound taken from WAVE tracks as during a movie export, and the
// pictures of pos read back with the measures the layer tests judge them by.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DX8DynamicVB.h"
#include "QelSoundCaptureManager.h"
#include "fake_capture_backend.h"
#include "engine_fixture.h"
#include "sound_test_util.h"
#ifdef VELMORA_FLOWTOOL
#include "flowtool_run.h"
#endif

namespace layertest {

namespace fs = std::filesystem;
using enginetest::kSize;

// Measures of a picture of 0xRRGGBB pixels.
inline int Brightness(DWORD p) { return static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)); }

// Pixels brighter than `above`; the default is a faint glow.
inline int LitPixels(const std::vector<DWORD>& picture, int above = 60) {
  int lit = 0;
  for (DWORD p : picture) lit += Brightness(p) > above;
  return lit;
}

// Pixels that glow at all, the measure of the faint layers.
inline int GlowingPixels(const std::vector<DWORD>& picture) { return LitPixels(picture, 30); }

// The sum of the brightness of every pixel.
inline long long Light(const std::vector<DWORD>& picture) {
  long long sum = 0;
  for (DWORD p : picture) sum += Brightness(p);
  return sum;
}

// Pixels whose channels differ by more than `tolerance` in sum.
inline int ChangedPixels(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int tolerance = 24) {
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
inline double Mean(const std::vector<DWORD>& picture, int shift) {
  double sum = 0.0;
  for (DWORD p : picture) sum += (p >> shift) & 0xFF;
  return picture.empty() ? 0.0 : sum / static_cast<double>(picture.size());
}

// A mono 16-bit 44100 Hz WAVE of `seconds` of a square wave of +-amplitude, 50 samples a
// half-wave (0: silence).
inline std::vector<uint8_t> SquareWave(int amplitude, float seconds = 30.0f) {
  soundtest::WaveLayout wave;
  wave.data = soundtest::Samples(16, 1, static_cast<int>(44100 * seconds),
                                 [amplitude](int frame, int) { return (frame / 50) % 2 ? amplitude : -amplitude; });
  return soundtest::MakeWave(wave);
}

// The same of noise within +-amplitude, the same noise each time.
inline std::vector<uint8_t> NoiseWave(int amplitude, float seconds = 30.0f) {
  soundtest::WaveLayout wave;
  std::srand(7);
  wave.data = soundtest::Samples(16, 1, static_cast<int>(44100 * seconds), [amplitude](int, int) {
    return amplitude ? std::rand() % (2 * amplitude + 1) - amplitude : 0;
  });
  return soundtest::MakeWave(wave);
}

class LayerEngine : public enginetest::EngineOnDevice {
 protected:
  // The program folder with a copy of `flowFile` as System/flow.dll, its tree loaded and
  // restored at a tempo of 120; `mixer` is its "SoftBlur". Every layer starts hidden.
  void OpenProgramFolder(const fs::path& flowFile = fs::path(VELMORA_PROGRAM_DIR) / "System" / "flow.dll") {
    const fs::path system = MakeProgramFolder();
    fs::copy_file(flowFile, system / "flow.dll");
    LoadFlowFile(system / "flow.dll");
  }

#ifdef VELMORA_FLOWTOOL
  // The same with a flow file flowtool writes from `tree`, the description after its identify line.
  void OpenProgramFolderWithTree(const std::string& tree) {
    const fs::path system = MakeProgramFolder();
    const FlowToolResult written = RunFlowTool("identify \"LAYER-TEST\"\n" + tree, system / "flow.dll");
    ASSERT_EQ(written.exitCode, 0) << written.errors;
    LoadFlowFile(system / "flow.dll");
  }

  // A tree of the blur mixer with one layer of `library` under it, both shown on pos 0.
  template <typename Layer>
  void LoadLayerUnderBlur(const char* library, const char* instance, Layer*& layer) {
    OpenProgramFolderWithTree(std::string("mixer SoftBlur_Mixer \"SoftBlur\" 1\n  layer ") + library + " \"" +
                              instance + "\" 2\n");
    if (HasFatalFailure()) return;
    layer = static_cast<Layer*>(ShowUnderMixer(instance));
  }
#endif

  // The mixer and the layer `name` shown on pos 0 up to `positions`; the layer.
  CQelRenderBase* ShowUnderMixer(const char* name, int positions = 1) {
    CQelRenderBase* layer = engine->QueryRender(name);
    EXPECT_NE(layer, nullptr) << name << "\n" << folder.Log();
    if (!mixer || !layer) return layer;
    for (int pos = 0; pos < positions; ++pos) {
      mixer->Show(pos, true);
      layer->Show(pos, true);
    }
    return layer;
  }

  // Only the mixer and the layer `name` are seen on pos; the layer.
  CQelRenderBase* ShowOnly(const char* name, int pos) {
    for (int i = 0; i < mixer->GetRenderBaseNum(); ++i) mixer->GetRenderBase(i)->Show(pos, false);
    mixer->Show(pos, true);
    CQelRenderBase* layer = engine->QueryRender(name);
    if (layer) layer->Show(pos, true);
    return layer;
  }

  // The engine's sound capture on the fake backend, so that its sound comes from tracks.
  void UseSoundTracks() {
    if (soundTracks_) return;
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>());
    engine->GetSoundCaptureManager()->Initialization(engine, engine->GetLogger(), nullptr);
    soundTracks_ = true;
  }

  // A track of these bytes; its path.
  std::string WriteTrack(const std::vector<uint8_t>& wave) {
    return tracks.Write("track" + std::to_string(trackCount_++) + ".wav", wave);
  }

  // The sound of the following frames from the track at `path`.
  void Play(const std::string& path) {
    UseSoundTracks();
    engine->SetOutputType(1, path.c_str());
  }
  void PlayWave(const std::vector<uint8_t>& wave) { Play(WriteTrack(wave)); }
  void PlaySquareWave(int amplitude, float seconds = 30.0f) { PlayWave(SquareWave(amplitude, seconds)); }

  // One frame of pos at `time`; its picture.
  std::vector<DWORD> Picture(float time, float elapsed, int pos = 0) {
    Frame(pos, time, elapsed);
    return capture.pixels;
  }

  // The device lost and got back, as the program's recovery does.
  void ResetDevice() {
    ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
    ASSERT_EQ(engine->RestoreDeviceObjects(device), 0);
  }

  void TearDown() override {
    if (soundTracks_ && engine) engine->SetOutputType(0, nullptr);
    EngineOnDevice::TearDown();  // the engine frees the layers and closes their libraries
    if (soundTracks_) DSoundSetCaptureBackend(nullptr);
  }

  CQelMixerBase* mixer = nullptr;
  soundtest::TempDir tracks;

 private:
  fs::path MakeProgramFolder() {
    const fs::path root = folder.path;
    fs::create_directories(root / "System");
    fs::create_directory_symlink(fs::path(VELMORA_PROGRAM_DIR) / "DLLs", root / "DLLs");
    return root / "System";
  }

  void LoadFlowFile(const fs::path& flowFile) {
    ASSERT_EQ(engine->LoadFlowFile(nullptr, flowFile.c_str()), S_OK) << folder.Log();
    Restore();
    engine->SetBPM(120);
    mixer = engine->QueryMixer("SoftBlur");
    ASSERT_NE(mixer, nullptr) << folder.Log();
  }

  bool soundTracks_ = false;
  int trackCount_ = 0;
};

// A layer of a flow file of the blur mixer, shown with the mixer on pos 0 up to `positions`.
class LayerProgram : public LayerEngine {
 protected:
  LayerProgram(const char* flowFile, const char* layerName, int positions = 1)
      : flowFile_(flowFile), layerName_(layerName), positions_(positions) {}

  void SetUp() override {
    EngineOnDevice::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OpenProgramFolder(flowFile_);
    if (HasFatalFailure()) return;
    layer = ShowUnderMixer(layerName_.c_str(), positions_);
    ASSERT_NE(layer, nullptr);
  }

  // Two beats of frames at a fixed time: the picture changes while `angle` turns and stays
  // while it rests at the end of each beat.
  void ExpectTurnsOnTheBeat(const float& angle, float time) {
    std::vector<DWORD> previous = Picture(time, kElapsed);
    int turning = 0, resting = 0;
    for (int frame = 0; frame < 20; ++frame) {
      const float before = angle;
      const std::vector<DWORD> picture = Picture(time, kElapsed);
      const float turn = angle - before;
      const int changed = ChangedPixels(previous, picture);
      if (turn == 0.0f) {
        EXPECT_EQ(changed, 0) << "frame " << frame << ": the last fifth of the beat, the figure rests";
        ++resting;
      } else if (turn > 0.05f) {
        EXPECT_GT(changed, 20) << "frame " << frame << ": the figure turns";
        ++turning;
      }
      previous = picture;
    }
    EXPECT_GE(resting, 2);
    EXPECT_GE(turning, 8);
  }

  // A vertex buffer that cannot hold the figure in place of the engine's (`slot`, the effect's
  // pointer): the lock fails, the frame draws nothing and leaves the buffer unlocked; with the
  // engine's buffer back the figure shows again.
  void ExpectTinyBufferDrawsNothing(DX8DynamicVB*& slot, float time) {
    DX8DynamicVB* engineVB = slot;
    const unsigned int tiny = 64;
    DX8DynamicVB small(device, D3DUSAGE_WRITEONLY, tiny);
    slot = &small;
    EXPECT_EQ(LitPixels(Picture(time, kElapsed)), 0);
    EXPECT_FALSE(small.m_bLocked);
    slot = engineVB;
    EXPECT_GT(LitPixels(Picture(time, kElapsed)), 0);
  }

  // A frame's step: more than 1/24 s, so that every frame refreshes the sound.
  static constexpr float kElapsed = 0.05f;
  CQelRenderBase* layer = nullptr;

 private:
  fs::path flowFile_;
  std::string layerName_;
  int positions_;
};

// The built program folder's tree, every layer hidden, its sound from a track of noise; the test
// shows the layer it looks at.
class ProgramFolder : public LayerEngine {
 protected:
  void SetUp() override {
    EngineOnDevice::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    OpenProgramFolder();
    if (HasFatalFailure()) return;
    PlayTrack(0);
  }

  // Thirty seconds of noise of +-amplitude (0: silence) as the sound of the following frames.
  void PlayTrack(int amplitude) { PlayWave(NoiseWave(amplitude)); }
};

// The layer program with its sound taken from a track: 30 s of silence to begin with, and 30 s
// of a loud square wave for a test to switch to.
class SoundLayerProgram : public LayerProgram {
 protected:
  using LayerProgram::LayerProgram;

  void SetUp() override {
    LayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    silentTrack = WriteTrack(SquareWave(0));
    loudTrack = WriteTrack(SquareWave(30000));
    Silent();
  }

  void Loud() { Play(loudTrack); }
  void Silent() { Play(silentTrack); }

  std::string silentTrack, loudTrack;
};

}  // namespace layertest
