// Byte access (little-endian unless named otherwise) for the picture file readers and writers. Reads past the end give 0
// and clear `ok`, so a decoder checks once after reading a header instead of at every field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace d3dx {

inline std::uint32_t LoadLE16(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
// PNG stores its lengths big-endian.
inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline void StoreLE16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void StoreLE32(std::uint8_t* p, std::uint32_t v) {
  StoreLE16(p, v);
  StoreLE16(p + 2, v >> 16);
}

// A channel of `bits` bits widened to 8 bits by repeating its high bits (31 -> 255, 16 -> 132).
inline std::uint32_t Widen(std::uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  std::uint32_t v = value << (8 - bits);
  for (int filled = bits; filled < 8; filled += bits) v |= v >> bits;
  return v & 0xFF;
}

struct ByteReader {
  const std::uint8_t* data;
  std::size_t size;
  bool ok = true;
  ByteReader(const std::uint8_t* d, std::size_t s) : data(d), size(s) {}
  bool Has(std::size_t offset, std::size_t count) const { return offset <= size && count <= size - offset; }
  std::uint32_t U8(std::size_t o) { return Has(o, 1) ? data[o] : Fail(); }
  std::uint32_t U16(std::size_t o) { return Has(o, 2) ? LoadLE16(data + o) : Fail(); }
  std::uint32_t U32(std::size_t o) { return Has(o, 4) ? LoadLE32(data + o) : Fail(); }
  std::int32_t I32(std::size_t o) { return static_cast<std::int32_t>(U32(o)); }

 private:
  std::uint32_t Fail() {
    ok = false;
    return 0;
  }
};

}  // namespace d3dx
