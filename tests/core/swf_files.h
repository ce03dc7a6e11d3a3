// Movie headers and tag streams written byte by byte for the header reader and rewriter tests.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace swfcore {

using Bytes = std::vector<uint8_t>;

// Packs values most significant bit first; used counts the bits filled in the last byte, and a new
// zero byte starts when it wraps to 0, so Put(5, 5) then Put(1, 3) gives 0x29.
struct Bits {
  Bytes out;
  int used = 0;
  void Put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used == 0) out.push_back(0);
      out.back() |= static_cast<uint8_t>(((v >> i) & 1) << (7 - used));
      used = (used + 1) % 8;
    }
  }
};

inline void U16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
inline void U32(Bytes& b, uint32_t v) {
  U16(b, v & 0xFFFF);
  U16(b, v >> 16);
}

// Signature, version 6, length field (fixed later by Finish), the rectangle in n-bit fields,
// the rate and frame count.
inline Bytes Header(const char* sig, int n, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, uint16_t rate,
                    uint16_t frames = 1) {
  Bytes b{static_cast<uint8_t>(sig[0]), static_cast<uint8_t>(sig[1]), static_cast<uint8_t>(sig[2]), 6, 0, 0, 0, 0};
  Bits r;
  r.Put(n, 5);
  // Negative values are cast and only their low n bits are written, which is their two's
  // complement in n bits.
  for (int32_t v : {xmin, xmax, ymin, ymax}) r.Put(static_cast<uint32_t>(v), n);
  b.insert(b.end(), r.out.begin(), r.out.end());
  // The rectangle's unused trailing bits stay zero, so the rate starts on a whole byte.
  U16(b, rate);
  U16(b, frames);
  return b;
}

inline void ShortTag(Bytes& b, uint16_t code, uint32_t length, uint8_t fill = 0xAB) {
  // Code in the upper 10 bits and length in the lower 6: code 1 with length 4 gives 0x0044; a
  // length of 0x3F would mean a long tag.
  U16(b, static_cast<uint16_t>((code << 6) | length));
  b.insert(b.end(), length, fill);
}

inline void LongTag(Bytes& b, uint16_t code, uint32_t length, uint8_t fill = 0xCD) {
  // 0x3F in the length bits marks a long tag, whose real length follows as a 32-bit value.
  U16(b, static_cast<uint16_t>((code << 6) | 0x3F));
  U32(b, length);
  b.insert(b.end(), length, fill);
}

inline void Finish(Bytes& b) {
  // Appends a code 0 tag with length 0, then stores the total size, this tag included,
  // little-endian in bytes 4..7.
  U16(b, 0);
  uint32_t n = static_cast<uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(n >> (8 * i));
}

inline std::string TempPath(const std::string& name) {
  // The directory name carries the process id, so separate test processes write separate files.
  auto dir = std::filesystem::temp_directory_path() / ("velmora_core_swf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

inline std::string Write(const std::string& name, const Bytes& bytes) {
  std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void RemoveTemp() {
  std::error_code ec;
  // The error code keeps remove_all from throwing when the directory is absent.
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("velmora_core_swf_" + std::to_string(::getpid())), ec);
}

}  // namespace swfcore
