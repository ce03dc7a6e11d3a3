// What the fuzz targets share: the input as a file (most readers take a path), a headless device
// made once, and a check that stops the run when a reader breaks its own promise.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "d3d8/d3d8.h"
#include "headless_device.h"

namespace fuzz {

// A file of the process's own, rewritten for every input and removed at exit.
class InputFile {
 public:
  explicit InputFile(const std::string& suffix) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::exists("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    path_ = (dir / ("velmora-fuzz-" + std::to_string(getpid()) + suffix)).string();
  }
  ~InputFile() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const char* Write(const uint8_t* data, size_t size) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path_.c_str();
  }
  const char* Path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// A reader broke a promise that holds for every input: report it as a crash so the fuzzer keeps
// the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::fuzz::Fail(#cond); \
  } while (0)

// One small headless device for the whole run, made as the tests make it; without one the run
// ends, since the readers that need it cannot be exercised.
inline IDirect3DDevice8* Device() {
  static testsupport::HeadlessDevice* headless = [] {
    auto* made = new testsupport::HeadlessDevice;  // lives as long as the process
    if (const char* why = made->WhyNot(made->CreateDevice(64, 64))) Fail(why);
    return made;
  }();
  return headless->device;
}

}  // namespace fuzz
