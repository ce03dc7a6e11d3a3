// Media the tests write themselves (pictures, Qmx models, movies through the AVI writer) and an
// engine on a headless device whose program folder holds them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DShowMakeMovieByVFW32.h"
#include "engine_fixture.h"

namespace mediatest {

using enginetest::Bytes;

// 0xRRGGBB of the picture at column x, row y (row 0 at the top).
using Picture = std::function<DWORD(UINT x, UINT y)>;

inline void Put16(Bytes& b, unsigned v) {
  b.push_back(BYTE(v));
  b.push_back(BYTE(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit bottom-up BMP file.
inline void WriteBmp(const std::filesystem::path& path, UINT w, UINT h, const Picture& colour) {
  const UINT row = (w * 3 + 3) & ~3u;
  Bytes b{'B', 'M'};
  Put32(b, 54 + row * h);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, w);
  Put32(b, h);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (UINT y = h; y-- > 0;) {
    for (UINT x = 0; x < w; ++x) {
      const DWORD c = colour(x, y);
      b.insert(b.end(), {BYTE(c), BYTE(c >> 8), BYTE(c >> 16)});
    }
    b.resize(b.size() + (row - w * 3), 0);
  }
  WriteFile(path, b);
}

// An uncompressed 32-bit top-down TGA file.
inline void WriteTga(const std::filesystem::path& path, UINT w, UINT h, const Picture& colour) {
  Bytes b{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, w);
  Put16(b, h);
  b.push_back(32);
  b.push_back(0x28);  // 8 alpha bits, top row first
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      const DWORD c = colour(x, y);
      b.insert(b.end(), {BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 255});
    }
  WriteFile(path, b);
}

// A DDS file of one A8R8G8B8 level.
inline void WriteDds(const std::filesystem::path& path, UINT w, UINT h, const Picture& colour) {
  Bytes b{'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
  Put32(b, h);
  Put32(b, w);
  Put32(b, w * 4);
  Put32(b, 0);  // depth
  Put32(b, 0);  // mip levels
  for (int i = 0; i < 11; ++i) Put32(b, 0);
  Put32(b, 32);    // pixel format size
  Put32(b, 0x41);  // RGB with alpha
  Put32(b, 0);
  Put32(b, 32);
  Put32(b, 0x00FF0000);
  Put32(b, 0x0000FF00);
  Put32(b, 0x000000FF);
  Put32(b, 0xFF000000);
  Put32(b, 0x1000);  // texture
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) Put32(b, 0xFF000000 | colour(x, y));
  WriteFile(path, b);
}

// A Qmx model: two triangles of a square, one range, one material, no icon.
inline void WriteQmx(const std::filesystem::path& path) {
  Bytes b;
  auto f32 = [&](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(b, u);
  };
  Put32(b, 1);  // ranges: id, face start, face count, vertex start, vertex count
  for (uint32_t v : {0u, 0u, 2u, 0u, 4u}) Put32(b, v);
  Put32(b, 1);  // materials: diffuse, ambient, specular, emissive, power
  for (int i = 0; i < 17; ++i) f32(i < 4 ? 0.5f : 0.0f);
  Put32(b, 4);
  Put32(b, 6);
  const float corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (const auto& c : corners)
    for (float f : {c[0], c[1], 0.0f, 0.0f, 0.0f, -1.0f, c[0] / 2, c[1] / 2}) f32(f);
  for (unsigned i : {0u, 2u, 1u, 0u, 3u, 2u}) Put16(b, i);
  WriteFile(path, b);
}

// A movie of the given size and frame count through the program's AVI writer (its default
// compressor); every frame one colour. False when the writer refused.
inline bool WriteMovie(const std::filesystem::path& path, int w, int h, int frames, DWORD colour = 0x3366CC) {
  std::filesystem::create_directories(path.parent_path());
  CDShowMakeMovieByVFW32 writer;
  writer.SetFramePerSec(30);
  if (!writer.CreateFileA(path.c_str(), w, h, nullptr)) return false;
  const std::size_t row = static_cast<std::size_t>((w * 3 + 3) & ~3);
  std::vector<DWORD> pixels((row * h + 3) / 4);
  auto* bytes = reinterpret_cast<BYTE*>(pixels.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = bytes + row * y + x * 3;
      p[0] = BYTE(colour), p[1] = BYTE(colour >> 8), p[2] = BYTE(colour >> 16);
    }
  bool ok = true;
  for (int i = 0; i < frames; ++i) ok = ok && writer.WriteStream(pixels.data()) == 0;
  writer.Close();
  return ok;
}

// A YUV4MPEG2 movie (a stream FFmpeg reads that is no AVI): mid-grey frames.
inline void WriteY4m(const std::filesystem::path& path, int w, int h, int frames) {
  const std::string header = "YUV4MPEG2 W" + std::to_string(w) + " H" + std::to_string(h) + " F30:1 Ip A1:1 C420jpeg\n";
  Bytes b(header.begin(), header.end());
  const std::size_t planes = std::size_t(w) * h + 2 * (std::size_t((w + 1) / 2) * ((h + 1) / 2));
  for (int i = 0; i < frames; ++i) {
    for (char c : std::string("FRAME\n")) b.push_back(BYTE(c));
    b.resize(b.size() + planes, 128);
  }
  WriteFile(path, b);
}

// 0xRRGGBB of texel (x, y) of level 0 of a lockable A8R8G8B8 texture.
inline DWORD Texel(IDirect3DTexture8* texture, UINT x, UINT y) {
  D3DLOCKED_RECT locked{};
  if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0xDEAD;
  const DWORD texel =
      reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] & 0xFFFFFF;
  texture->UnlockRect(0);
  return texel;
}

inline UINT RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// Slot numbers as stored records may hold them: outside 0..24 they name nothing.
inline const int kForeignSlots[] = {-1, -25, 25, 26, 100, 1 << 30, INT32_MIN};

}  // namespace mediatest
