// Shared ground of the GGear and GKnot layer tests (and of the GBlob, GCube, GTunnel and rail
// ones): the beat pulse both effects turn by, and a scratch program folder whose DLLs/ is the
// built one and whose System/flow.dll is the test's own small tree, loaded through the plug-in
// manager on a headless device, with checks of the pictures and, where the layer follows the
// sound, its sound taken from a track.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DX8DynamicVB.h"
#include "QelSoundCaptureManager.h"
#include "dsound/capture_backend.h"
#include "engine_fixture.h"
#include "sound_test_util.h"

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

// The sum of the brightness of every pixel.
inline long Light(const std::vector<DWORD>& picture) {
  long sum = 0;
  for (DWORD p : picture) sum += Brightness(p);
  return sum;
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

// Two beats at a tempo of 120 in steps of 0.02 s: each step turns pos 0 of the effect by
// share x sqrt(0.8 - f) x elapsed x 3 pi / 2 at the share f of the beat, and not at all in the
// last fifth of the beat; pos 1 stays.
template <typename Effect>
void ExpectBurstsOnTheBeat(Effect& effect, float share) {
  effect.m_fTempo = 120.0f;
  const float elapsed = 0.02f;
  int turning = 0, still = 0;
  for (int frame = 0; frame < 50; ++frame) {
    const float before = effect.m_fAngle[0];
    ASSERT_EQ(effect.FrameMove(0, nullptr, 0.0f, elapsed), 0);
    const float f = effect.m_fPhase[0] / 0.5f;
    const float turn = effect.m_fAngle[0] - before;
    if (f > 0.8f) {
      EXPECT_EQ(turn, 0.0f) << "frame " << frame;
      ++still;
    } else {
      EXPECT_NEAR(turn, share * std::sqrt(0.8f - f) * elapsed * 4.712389f, 1e-6f) << "frame " << frame;
      ++turning;
    }
  }
  EXPECT_GE(still, 8);
  EXPECT_LE(still, 12);
  EXPECT_GE(turning, 38);
  EXPECT_NEAR(effect.m_fTime[0], 1.0f, 1e-4f);
  EXPECT_EQ(effect.m_fAngle[1], 0.0f);
}

// The beat loop of an effect ends whatever the tempo: one that is not positive counts as 120.
template <typename Effect>
void ExpectAnyTempoKeepsTheShowRunning() {
  for (float tempo : {0.0f, -60.0f}) {
    Effect effect;
    effect.m_fTempo = tempo;
    for (int i = 0; i < 100; ++i) effect.FrameMove(0, nullptr, 0.0f, 0.05f);
    EXPECT_GE(effect.m_fPhase[0], 0.0f) << tempo;
    EXPECT_LE(effect.m_fPhase[0], 0.5f) << tempo;  // wrapped on 120's beat
    EXPECT_GT(effect.m_fAngle[0], 0.0f) << tempo;
  }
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

  static constexpr float kElapsed = 0.05f;
  CQelMixerBase* mixer = nullptr;
  CQelRenderBase* layer = nullptr;

 private:
  std::string flowFile_;
  const char* layerName_;
};

// A mono 16-bit 44100 Hz WAVE of `seconds` whose samples swing by +-amplitude.
inline void WriteWave(const fs::path& path, int amplitude, float seconds) {
  soundtest::WaveLayout wave;
  wave.data = soundtest::Samples(16, 1, static_cast<int>(44100 * seconds),
                                 [amplitude](int frame, int) { return (frame / 50) % 2 ? amplitude : -amplitude; });
  const std::vector<uint8_t> bytes = soundtest::MakeWave(wave);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The layer program with its sound taken from a track as during a movie export: 30 s of
// silence to begin with, and 30 s of a loud square wave for a test to switch to.
class SoundLayerProgram : public LayerProgram {
 protected:
  using LayerProgram::LayerProgram;

  void SetUp() override {
    LayerProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    silentTrack = (folder.path / "silent.wav").string();
    loudTrack = (folder.path / "loud.wav").string();
    WriteWave(silentTrack, 0, 30.0f);
    WriteWave(loudTrack, 30000, 30.0f);
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>());
    engine->GetSoundCaptureManager()->Initialization(engine, engine->GetLogger(), nullptr);
    engine->SetOutputType(1, silentTrack.c_str());
  }
  void TearDown() override {
    if (engine) engine->SetOutputType(0, nullptr);
    LayerProgram::TearDown();
    DSoundSetCaptureBackend(nullptr);
  }

  std::string silentTrack, loudTrack;
};

}  // namespace programtest
