// Shared pieces of the sound tests: WAVE files made on the spot and a scratch folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "fake_capture_backend.h"

namespace soundtest {

inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
inline void PutId(std::vector<uint8_t>& v, const char* id) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(id[i]));
}

struct WaveLayout {
  uint32_t rate = 44100;
  uint16_t channels = 1;
  uint16_t bits = 16;
  uint16_t tag = 1;
  std::vector<uint8_t> data;
  std::vector<uint8_t> fmtExtra;     // after the 16 format bytes (cbSize included when given)
  std::vector<uint8_t> beforeData;   // whole chunks placed between "fmt " and "data"
  int64_t dataSizeOverride = -1;     // the size the data header claims
  int64_t riffSizeOverride = -1;
  int64_t fmtSizeOverride = -1;
  size_t cutAt = SIZE_MAX;           // truncates the file
};

inline std::vector<uint8_t> MakeWave(const WaveLayout& s) {
  std::vector<uint8_t> v;
  PutId(v, "RIFF");
  Put32(v, 0);
  PutId(v, "WAVE");
  PutId(v, "fmt ");
  Put32(v, s.fmtSizeOverride >= 0 ? static_cast<uint32_t>(s.fmtSizeOverride)
                                  : static_cast<uint32_t>(16 + s.fmtExtra.size()));
  const uint16_t align = static_cast<uint16_t>(s.channels * s.bits / 8);
  Put16(v, s.tag);
  Put16(v, s.channels);
  Put32(v, s.rate);
  Put32(v, s.rate * align);
  Put16(v, align);
  Put16(v, s.bits);
  v.insert(v.end(), s.fmtExtra.begin(), s.fmtExtra.end());
  v.insert(v.end(), s.beforeData.begin(), s.beforeData.end());
  PutId(v, "data");
  Put32(v, s.dataSizeOverride >= 0 ? static_cast<uint32_t>(s.dataSizeOverride)
                                   : static_cast<uint32_t>(s.data.size()));
  v.insert(v.end(), s.data.begin(), s.data.end());
  if (s.data.size() & 1) v.push_back(0);
  const uint32_t riff = s.riffSizeOverride >= 0 ? static_cast<uint32_t>(s.riffSizeOverride)
                                                : static_cast<uint32_t>(v.size() - 8);
  for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  if (s.cutAt < v.size()) v.resize(s.cutAt);
  return v;
}

// Sample data of `frames` frames whose channel c of frame f is value(f, c).
inline std::vector<uint8_t> Samples(uint16_t bits, uint16_t channels, int frames,
                                    const std::function<int(int, int)>& value) {
  std::vector<uint8_t> v;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      if (bits == 16)
        Put16(v, static_cast<uint16_t>(static_cast<int16_t>(value(f, c))));
      else
        v.push_back(static_cast<uint8_t>(value(f, c)));
    }
  return v;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/velmora-sound-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::string file = path_ + "/" + name;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return file;
  }

 private:
  std::string path_;
};

// An initialised engine whose sound manager has no capture device: live samples are silence.
class SilentEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>(std::vector<std::string>{}));
    engine = std::make_unique<CQelRenderEngine>(dir.path().c_str(), "MSG");
    engine->Initilization(nullptr);
    manager = engine->GetSoundCaptureManager();
    // as the program's device restore does; without a device only the engine is kept
    ASSERT_EQ(manager->Initialization(engine.get(), engine->GetLogger(), nullptr), DSERR_NODRIVER);
  }
  void TearDown() override {
    engine.reset();
    DSoundSetCaptureBackend(nullptr);
  }

  TempDir dir;
  std::unique_ptr<CQelRenderEngine> engine;
  CQelSoundCaptureManager* manager = nullptr;
};

}  // namespace soundtest
