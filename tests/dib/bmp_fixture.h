// Builds .bmp files and packed headers byte by byte, so that tests can also write broken ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wingdi_types.h"

namespace dibtest {

struct BmpSpec {
  LONG width = 2;
  LONG height = 2;
  WORD bits = 24;
  DWORD compression = BI_RGB;
  DWORD clrUsed = 0;
  DWORD infoSize = 40;          // larger sizes are written whole, zero past the first 40 bytes
  std::vector<DWORD> headerMasks;  // red, green, blue[, alpha] inside a header larger than 40
  std::vector<RGBQUAD> colors;  // colour table, or the three masks as RGBQUADs
  std::vector<BYTE> pixels;     // stored rows, padded as in the file
  long offBitsDelta = 0;        // added to the natural pixel offset
};

inline std::vector<BYTE> MasksAsColors(DWORD r, DWORD g, DWORD b) {
  std::vector<BYTE> bytes(12);
  std::memcpy(&bytes[0], &r, 4);
  std::memcpy(&bytes[4], &g, 4);
  std::memcpy(&bytes[8], &b, 4);
  return bytes;
}

inline std::vector<BYTE> BmpBytes(const BmpSpec& s, const std::vector<BYTE>& extraColorBytes = {}) {
  BITMAPINFOHEADER h{};
  h.biSize = s.infoSize;
  h.biWidth = s.width;
  h.biHeight = s.height;
  h.biPlanes = 1;
  h.biBitCount = s.bits;
  h.biCompression = s.compression;
  h.biClrUsed = s.clrUsed;
  const std::size_t colorBytes = s.colors.size() * 4 + extraColorBytes.size();
  BITMAPFILEHEADER f{};
  f.bfType = 0x4D42;
  const std::size_t infoSize = std::max<std::size_t>(40, s.infoSize);
  f.bfOffBits = static_cast<DWORD>(14 + infoSize + colorBytes + s.offBitsDelta);
  f.bfSize = static_cast<DWORD>(14 + infoSize + colorBytes + s.pixels.size());
  std::vector<BYTE> out(14 + infoSize);
  std::memcpy(out.data(), &f, 14);
  std::memcpy(out.data() + 14, &h, 40);
  for (std::size_t i = 0; i < s.headerMasks.size() && 40 + 4 * i + 4 <= infoSize; ++i)
    std::memcpy(out.data() + 14 + 40 + 4 * i, &s.headerMasks[i], 4);
  for (const RGBQUAD& q : s.colors) out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
  out.insert(out.end(), extraColorBytes.begin(), extraColorBytes.end());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

inline std::string WriteFile(const std::string& name, const std::vector<BYTE>& bytes) {
  const auto dir = std::filesystem::temp_directory_path() / "velmora_dib_test";
  std::filesystem::create_directories(dir);
  const auto path = (dir / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A header followed by its colour entries, as the converter and CreateFromHeader take it.
struct PackedHeader {
  BITMAPINFOHEADER header{};
  RGBQUAD colors[256]{};
};

inline PackedHeader MakeHeader(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB) {
  PackedHeader p;
  p.header.biSize = 40;
  p.header.biWidth = width;
  p.header.biHeight = height;
  p.header.biPlanes = 1;
  p.header.biBitCount = bits;
  p.header.biCompression = compression;
  return p;
}

}  // namespace dibtest
