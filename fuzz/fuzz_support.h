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

// One small headless device for the whole run (null when there is no GL, which ends the run).
inline IDirect3DDevice8* Device() {
  static IDirect3DDevice8* device = [] {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) Fail("no OpenGL context for the device");
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8* dev = nullptr;
    if (d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                          D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &dev) != D3D_OK)
      Fail("device creation");
    return dev;
  }();
  return device;
}

}  // namespace fuzz
