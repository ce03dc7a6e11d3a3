// Small Flash movies for the Flash manager tests: one full-stage colour per frame, a black
// marker in the top-left corner, plain or compressed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "swf_writer.h"

namespace flashtest {

using swftest::Bytes;

// Frame k fills the stage with kFrameColors[k % 6] (0xRRGGBB).
inline constexpr uint32_t kFrameColors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
inline constexpr uint32_t kMarkerColor = 0x000000;
// The marker covers (0, 0)-(40, 30) of the 320 x 240 stage.
inline constexpr int kMarkerW = 40, kMarkerH = 30;

inline swftest::Color ToColor(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

inline Bytes ColourFrames(int frames) {
  using namespace swftest;
  Bytes tags = Background({255, 255, 255});
  auto add = [&](const Bytes& b) { tags.insert(tags.end(), b.begin(), b.end()); };
  for (int k = 0; k < frames; ++k) add(RectShape(static_cast<uint16_t>(k + 1), 0, 0, 320, 240, ToColor(kFrameColors[k % 6])));
  add(RectShape(100, 0, 0, kMarkerW, kMarkerH, ToColor(kMarkerColor)));
  add(PlaceNew(1, 1));
  add(PlaceNew(100, 2));
  add(ShowFrame());
  for (int k = 1; k < frames; ++k) {
    add(RemoveObject2(1));
    add(PlaceNew(static_cast<uint16_t>(k + 1), 1));
    add(ShowFrame());
  }
  return tags;
}

// A zlib stream of stored blocks: what a compressed movie holds, without needing zlib here.
inline Bytes StoredZlib(const Bytes& in) {
  Bytes out{0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(65535, in.size() - at);
    const bool last = at + n == in.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n));
    out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < in.size());
  uint32_t a = 1, b = 0;
  for (uint8_t v : in) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  const uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
  return out;
}

// A 320 x 240 movie of `frames` colour frames at `rate` (8.8 fixed point).
inline Bytes ColourMovie(int frames, uint16_t rate = 0x0C00, bool compressed = false) {
  swftest::BitWriter body;
  swftest::Rect(body, 0, 320 * 20, 0, 240 * 20);
  body.U16(rate);
  body.U16(static_cast<uint16_t>(frames));
  body.Put(ColourFrames(frames));
  body.Put(swftest::End());
  swftest::BitWriter file;
  file.U8(compressed ? 'C' : 'F');
  file.U8('W');
  file.U8('S');
  file.U8(6);
  file.U32(static_cast<uint32_t>(8 + body.out.size()));
  file.Put(compressed ? StoredZlib(body.out) : body.out);
  return file.out;
}

inline std::string WriteMovie(const std::string& name, const Bytes& bytes) { return swftest::WriteTemp("flash_" + name, bytes); }

// Channels within tol of each other.
inline bool Near(uint32_t a, uint32_t b, int tol = 8) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) > tol) return false;
  }
  return true;
}

}  // namespace flashtest
