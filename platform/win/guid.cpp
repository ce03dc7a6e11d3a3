/*
 * Formats, parses and creates GUIDs in the 8-4-4-4-12 hex text form, with random version-4 values
 * behind CoCreateGuid.
 */
#include "win/guid.h"

#include <cstdio>
#include <random>

namespace win {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Data1 to Data3 print as big-endian numbers and Data4 as eight bytes in order; the braced form is
// 38 characters, the bare one 36.
std::string GuidToString(const GUID& g, bool braces) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return braces ? "{" + std::string(buf) + "}" : std::string(buf);
}

std::optional<GUID> GuidFromString(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  // 32 hex digits in groups of 8-4-4-4-12
  std::uint8_t bytes[16];
  std::size_t n = 0;
  // Dashes sit at fixed positions and every group has an even length, so each pair starts on a
  // digit and i + 1 never passes index 35.
  for (std::size_t i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int hi = HexValue(text[i]);
    const int lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    ++i;
  }
  GUID g{};
  // The first eight bytes are read big-endian into the numeric fields, matching the text
  // GuidToString writes.
  g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
            (std::uint32_t{bytes[2]} << 8) | bytes[3];
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

GUID NewGuid() {
  // random_device reads the kernel's generator; a fresh one per call keeps this thread-safe
  std::random_device rd;
  GUID g{};
  g.Data1 = rd();
  const std::uint32_t a = rd();
  g.Data2 = static_cast<std::uint16_t>(a);
  // The top nibble of Data3 is forced to 4 and the top two bits of Data4[0] to binary 10, leaving
  // 122 random bits.
  g.Data3 = static_cast<std::uint16_t>(((a >> 16) & 0x0FFF) | 0x4000);  // version 4
  const std::uint32_t b = rd();
  const std::uint32_t c = rd();
  for (int i = 0; i < 4; ++i) {
    g.Data4[i] = static_cast<std::uint8_t>(b >> (8 * i));
    g.Data4[4 + i] = static_cast<std::uint8_t>(c >> (8 * i));
  }
  g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

}  // namespace win

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  *guid = win::NewGuid();
  return S_OK;
}
