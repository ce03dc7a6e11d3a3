// The built program folder run headless: its flow file loaded through the engine, pos 0 drawn at
// a tempo of 120 with a sound track made here, and the GWheel layer's pictures read back.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GWheelEffect.h"
#include "QelSoundCaptureManager.h"
#include "Vym_GWheel_Render.h"
#include "dsound/capture_backend.h"
#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using enginetest::kSize;

constexpr float kShowTime = 2.0f;  // the camera stands still: every frame is drawn at this time
constexpr float kElapsed = 0.05f;  // each frame refreshes the sound (more than 1/24 s)

// A mono 16-bit 44100 Hz WAVE of `seconds` whose samples swing by +-amplitude.
void WriteWave(const fs::path& path, int amplitude, float seconds) {
  const auto frames = static_cast<std::uint32_t>(44100 * seconds);
  std::vector<std::int16_t> samples(frames);
  for (std::uint32_t i = 0; i < frames; ++i)
    samples[i] = static_cast<std::int16_t>((i / 50) % 2 ? amplitude : -amplitude);
  auto put32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  put32(out, 36 + frames * 2);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);      // PCM
  put16(out, 1);      // mono
  put32(out, 44100);
  put32(out, 88200);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, frames * 2);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(frames * 2));
}

int Brightness(DWORD p) { return static_cast<int>((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)); }

// Pixels brighter than a faint glow.
int LitPixels(const std::vector<DWORD>& picture) {
  int lit = 0;
  for (DWORD p : picture) lit += Brightness(p) > 60;
  return lit;
}

int ChangedPixels(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  int changed = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int d = 0;
    for (int s = 0; s < 24; s += 8)
      d += std::abs(static_cast<int>((a[i] >> s) & 0xFF) - static_cast<int>((b[i] >> s) & 0xFF));
    changed += d > 24;
  }
  return changed;
}

// The engine on a headless device, in a scratch copy of the program folder (DLLs/ the built
// one, System/flow.dll the built flow file), with the tree loaded from the flow file, restored,
// at a tempo of 120, and its sound taken from a track as during a movie export.
class ProgramFolder : public enginetest::EngineOnDevice {
 protected:
  void SetUp() override {
    EngineOnDevice::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path root = folder.path;
    fs::create_directories(root / "System");
    fs::create_directory_symlink(fs::path(VELMORA_PROGRAM_DIR) / "DLLs", root / "DLLs");
    fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "System" / "flow.dll", root / "System" / "flow.dll");
    ASSERT_EQ(engine->LoadFlowFile(nullptr, (root / "System" / "flow.dll").c_str()), S_OK) << folder.Log();
    Restore();
    engine->SetBPM(120);

    silentTrack = (root / "silent.wav").string();
    loudTrack = (root / "loud.wav").string();
    WriteWave(silentTrack, 0, 30.0f);
    WriteWave(loudTrack, 30000, 30.0f);
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>());
    engine->GetSoundCaptureManager()->Initialization(engine, engine->GetLogger(), nullptr);
    engine->SetOutputType(1, silentTrack.c_str());

    mixer = engine->QueryMixer("SoftBlur");
    layer = static_cast<CVym_GWheel_Render*>(engine->QueryRender("GWheel"));
    ASSERT_NE(mixer, nullptr);
    ASSERT_NE(layer, nullptr);
    effect = layer->m_pEffect;
    mixer->Show(0, true);
    layer->Show(0, true);
  }

  void TearDown() override {
    if (engine) engine->SetOutputType(0, nullptr);
    EngineOnDevice::TearDown();  // the engine frees the layers and closes their libraries
    DSoundSetCaptureBackend(nullptr);
  }

  // One frame of pos 0 at the show time; its picture.
  std::vector<DWORD> Picture() {
    Frame(0, kShowTime, kElapsed);
    return capture.pixels;
  }

  std::string silentTrack, loudTrack;
  CQelMixerBase* mixer = nullptr;
  CVym_GWheel_Render* layer = nullptr;
  CGWheelEffect* effect = nullptr;
};

TEST_F(ProgramFolder, FlowFileBuildsTheTreeOfThePlugIns) {
  // GWheel comes first under the mixer; the layers added after it follow in flow.txt's order
  ASSERT_GE(mixer->GetRenderBaseNum(), 1);
  EXPECT_EQ(mixer->GetRenderBase(0), layer);
  EXPECT_EQ(layer->GetDisplayNo(), 2);
  // the media folders stand beside DLLs/ and System/
  for (const char* name : {"DLLs", "System", "Movie", "SWF", "TEXT", "Picture", "Texture", "3DModel"})
    EXPECT_TRUE(fs::is_directory(fs::path(VELMORA_PROGRAM_DIR) / name)) << name;
}

TEST_F(ProgramFolder, WheelsAppearAndPulseOnTheBeat) {
  layer->Show(0, false);
  EXPECT_EQ(LitPixels(Picture()), 0);

  layer->Show(0, true);
  std::vector<DWORD> previous = Picture();
  // the default grey has alpha 0 and is still seen: the wheel is drawn without blending
  EXPECT_GT(LitPixels(previous), static_cast<int>(kSize * kSize / 20));

  // at the default speed a frame moves the wheel's beat on by 0.075 s of 0.5 s
  int turning = 0, resting = 0;
  for (int frame = 0; frame < 14; ++frame) {
    const float angle = effect->m_fAngle[0];
    const std::vector<DWORD> picture = Picture();
    const float turn = effect->m_fAngle[0] - angle;
    const int changed = ChangedPixels(previous, picture);
    if (turn == 0.0f) {
      EXPECT_EQ(changed, 0) << "frame " << frame << ": the last fifth of the beat, the wheel rests";
      ++resting;
    } else if (turn > 0.05f) {
      EXPECT_GT(changed, static_cast<int>(kSize * kSize / 40)) << "frame " << frame << ": the wheel turns";
      ++turning;
    }
    previous = picture;
  }
  EXPECT_GE(resting, 2);
  EXPECT_GE(turning, 8);
}

TEST_F(ProgramFolder, OuterRingWidensWithTheSound) {
  // at speed 0 the wheel steps at half the real time: the rest at the end of a beat lasts frames
  layer->m_pSpeed->SetValue(0, 0.0f);
  Picture();
  while (effect->m_fPhase[0] / 0.5f <= 0.8f || effect->m_fPhase[0] + 0.025f > 0.5f) Picture();
  const float angle = effect->m_fAngle[0];
  const std::vector<DWORD> quiet = Picture();
  EXPECT_EQ(engine->GetSoundCurrentLevel(), 0);

  engine->SetOutputType(1, loudTrack.c_str());
  const std::vector<DWORD> loud = Picture();
  EXPECT_GT(engine->GetSoundCurrentLevel(), 60000);
  ASSERT_EQ(effect->m_fAngle[0], angle) << "both frames are beat-free: only the sound differs";
  EXPECT_GT(LitPixels(loud), LitPixels(quiet) + static_cast<int>(kSize * kSize / 50));
  EXPECT_GT(ChangedPixels(quiet, loud), static_cast<int>(kSize * kSize / 50));
}

}  // namespace
