// Canvases and movie loading shared by the player tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "swf/ShockwaveFlash.h"
#include "swf_writer.h"

namespace swftest {

// A canvas of 32 bits or 16 bits (R5G6B5 or X1R5G5B5), top-down or bottom-up.
struct Canvas {
  int width, height, bpp;
  bool r565;
  bool bottomUp;
  int stride;
  std::vector<uint8_t> mem;

  Canvas(int w, int h, int bitsPerPixel = 32, bool rgb565 = false, bool upsideDown = false)
      : width(w), height(h), bpp(bitsPerPixel), r565(rgb565), bottomUp(upsideDown) {
    stride = (w * bpp / 8 + 3) & ~3;
    mem.assign(static_cast<size_t>(stride) * h, 0xCD);
  }
  bool PaintFrom(CShockwaveFlash& f) {
    uint8_t* top = bottomUp ? mem.data() + static_cast<size_t>(stride) * (height - 1) : mem.data();
    return f.Paint(top, width, height, bottomUp ? -stride : stride, bpp, r565);
  }
  // The pixel at (x, y) counted from the top, as 0xRRGGBB (16-bit pixels widened).
  uint32_t At(int x, int y) const {
    int row = bottomUp ? height - 1 - y : y;
    const uint8_t* p = mem.data() + static_cast<size_t>(row) * stride + x * (bpp / 8);
    if (bpp == 32) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v & 0xFFFFFF;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    uint32_t r, g, b;
    if (r565) {
      r = (v >> 11) & 31;
      g = (v >> 5) & 63;
      b = v & 31;
      return (r << 3) << 16 | (g << 2) << 8 | (b << 3);
    }
    r = (v >> 10) & 31;
    g = (v >> 5) & 31;
    b = v & 31;
    return (r << 3) << 16 | (g << 3) << 8 | (b << 3);
  }
};

inline std::string Hex(uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06X", rgb);
  return buf;
}

inline int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Colour equality within a tolerance per channel, with a readable failure.
inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 3) {
  for (int shift : {16, 8, 0})
    if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance)
      return ::testing::AssertionFailure() << "pixel " << Hex(actual) << " expected " << Hex(expected);
  return ::testing::AssertionSuccess();
}

inline std::string Save(const std::string& name, const Bytes& movie) { return WriteTemp(name, movie); }

// Loads a movie written from bytes; fails the test when it does not load.
inline void Load(CShockwaveFlash& f, const std::string& name, const Bytes& movie) {
  f.SetMovie(Save(name, movie).c_str());
  ASSERT_GE(f.GetTotalFrames(), 1) << f.GetLoadError();
}

// Loads a movie and paints its first frame into a 320 x 240, 32-bit canvas.
inline Canvas Painted(const std::string& name, const Bytes& movie) {
  CShockwaveFlash f;
  Canvas c(320, 240);
  f.SetMovie(Save(name, movie).c_str());
  EXPECT_GE(f.GetTotalFrames(), 1) << f.GetLoadError();
  EXPECT_TRUE(c.PaintFrom(f));
  return c;
}

constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace swftest
