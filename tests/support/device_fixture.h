// The fixture of every test that draws through the real device: a headless device of the
// fixture's size, made before each test. A machine without GL skips the test with a message; a
// device that a context refuses fails it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "headless_device.h"

namespace testsupport {

class HeadlessDeviceTest : public testing::Test, protected HeadlessDevice {
 protected:
  explicit HeadlessDeviceTest(UINT width = 64, UINT height = 64, bool autoDepth = true)
      : width_(width), height_(height), autoDepth_(autoDepth) {}

  // Fixtures built on this one go on only when the device is there:
  //   HeadlessDeviceTest::SetUp();
  //   if (!device) return;
  void SetUp() override {
    switch (CreateDevice(width_, height_, autoDepth_)) {
      case Made::Device:
        break;
      case Made::NoContext:
        ReleaseDevice();
        GTEST_SKIP() << kNoGlContext;
      case Made::Refused:
        ReleaseDevice();
        FAIL() << WhyNot(Made::Refused);
    }
  }
  void TearDown() override { ReleaseDevice(); }

 private:
  UINT width_, height_;
  bool autoDepth_;
};

// Each channel of 0xRRGGBB within tol of the expected one.
inline testing::AssertionResult NearRgb(DWORD got, DWORD want, int tol) {
  for (int s = 0; s < 24; s += 8) {
    const int g = (got >> s) & 0xFF, e = (want >> s) & 0xFF;
    if (std::abs(g - e) > tol) {
      char text[64];
      std::snprintf(text, sizeof text, "got 0x%06X, want 0x%06X", static_cast<unsigned>(got),
                    static_cast<unsigned>(want));
      return testing::AssertionFailure() << text;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace testsupport
