// The Direct3D 8 device on a headless GL context, as tests, benchmarks and fuzz drivers make it:
// windowed on one X8R8G8B8 back buffer, with a 16-bit depth buffer unless asked otherwise, and
// callable from more than one thread, as the program creates it. Without GTest, so that
// benchmarks and fuzz drivers share it; the tests' fixture is in device_fixture.h.
#pragma once

#include <cstdlib>

#include "d3d8/d3d8.h"

namespace testsupport {

// What every test, benchmark and fuzz driver says when the machine has no GL to draw with.
inline constexpr const char* kNoGlContext =
    "no OpenGL 3.3 context through EGL (run on Mesa with LIBGL_ALWAYS_SOFTWARE=1)";

inline constexpr DWORD kHeadlessBehaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;

inline D3DPRESENT_PARAMETERS HeadlessParameters(UINT width, UINT height, bool autoDepth = true) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = autoDepth ? TRUE : FALSE;
  pp.AutoDepthStencilFormat = autoDepth ? D3DFMT_D16 : D3DFMT_UNKNOWN;
  return pp;
}

// Owns the Direct3D object and its device; a present sink set on the device is removed before
// the device is let go, since the sink usually dies first.
class HeadlessDevice {
 public:
  enum class Made { Device, NoContext, Refused };

  // Why there is no device, for a benchmark's or a fuzz driver's own report; null when there is.
  static const char* WhyNot(Made made) {
    switch (made) {
      case Made::NoContext:
        return kNoGlContext;
      case Made::Refused:
        return "CreateDevice failed on a headless GL context";
      case Made::Device:
        break;
    }
    return nullptr;
  }

  HeadlessDevice() = default;
  HeadlessDevice(const HeadlessDevice&) = delete;
  HeadlessDevice& operator=(const HeadlessDevice&) = delete;
  ~HeadlessDevice() { ReleaseDevice(); }

  // NoContext: no GL on this machine (the caller skips); Refused: a context, but CreateDevice
  // failed (a fault to report).
  Made CreateDevice(UINT width, UINT height, bool autoDepth = true, DWORD behaviour = kHeadlessBehaviour) {
    ReleaseDevice();
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);  // the software rasterizer unless told otherwise
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return Made::NoContext;
    pp = HeadlessParameters(width, height, autoDepth);
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, behaviour, &pp, &device)))
      return Made::Refused;
    return Made::Device;
  }

  void ReleaseDevice() {
    if (device) {
      D3D8SetPresentSink(device, nullptr);
      device->Release();
      device = nullptr;
    }
    if (d3d) {
      d3d->Release();
      d3d = nullptr;
    }
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS pp{};
};

}  // namespace testsupport
