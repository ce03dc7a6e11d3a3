// Conversions between ARGB texels and the Direct3D 8 texel layouts a texture may have.
#include <algorithm>
#include <cstring>

#include "d3dx/image_bytes.h"
#include "d3dx/image_core.h"

namespace d3dx {
namespace {

std::uint32_t Ch(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
// An 8-bit channel narrowed to `bits` bits, rounded.
std::uint32_t Narrow(std::uint32_t c, int bits) { return (c * ((1u << bits) - 1) + 127) / 255; }
// The weights 54, 183 and 19 sum to 256, so after the shift white stays at 255 and black at 0.
std::uint32_t Luminance(std::uint32_t argb) { return (Ch(argb, 16) * 54 + Ch(argb, 8) * 183 + Ch(argb, 0) * 19) >> 8; }

// Colour 0..255 to a signed component of `max` (127 or 32767) and back: 255 -> +max, 0 -> -max.
std::uint32_t ToSigned(std::uint32_t c, int max, std::uint32_t mask) {
  // Adding ±127 before the division rounds away from zero: 255 gives +127, 0 gives -127, and both
  // 127 and 128 give 0. The mask keeps the two's-complement bits of the field.
  const int v = ((int(c) * 2 - 255) * max + (c >= 128 ? 127 : -127)) / 255;
  return std::uint32_t(v) & mask;
}
// The shift pair sign-extends the low bits. The most negative value is raised to -max, so -max
// maps to 0 and +max to 255; for 8 bits, 0 maps to 128.
std::uint32_t FromSigned(std::uint32_t raw, int bits) {
  const int max = (1 << (bits - 1)) - 1;
  int v = int(raw << (32 - bits)) >> (32 - bits);
  v = std::max(v, -max);
  return std::uint32_t(((v + max) * 255 + max) / (2 * max));
}

// Turns one ARGB texel into the bits of format f, with the low byte stored first by WriteSurface.
// Formats not listed give 0.
std::uint32_t Pack(D3DFORMAT f, std::uint32_t p) {
  const std::uint32_t a = Ch(p, 24), r = Ch(p, 16), g = Ch(p, 8), b = Ch(p, 0);
  switch (f) {
    case D3DFMT_A8R8G8B8: return p;
    // The X formats set their unused bits to 1.
    case D3DFMT_X8R8G8B8: return p | 0xFF000000u;
    case D3DFMT_R8G8B8: return p & 0xFFFFFF;
    case D3DFMT_R5G6B5: return Narrow(r, 5) << 11 | Narrow(g, 6) << 5 | Narrow(b, 5);
    case D3DFMT_X1R5G5B5: return 0x8000 | Narrow(r, 5) << 10 | Narrow(g, 5) << 5 | Narrow(b, 5);
    // With one bit of alpha, 128 and above counts as opaque.
    case D3DFMT_A1R5G5B5: return (a >= 128 ? 0x8000 : 0) | Narrow(r, 5) << 10 | Narrow(g, 5) << 5 | Narrow(b, 5);
    case D3DFMT_A4R4G4B4: return Narrow(a, 4) << 12 | Narrow(r, 4) << 8 | Narrow(g, 4) << 4 | Narrow(b, 4);
    case D3DFMT_X4R4G4B4: return 0xF000 | Narrow(r, 4) << 8 | Narrow(g, 4) << 4 | Narrow(b, 4);
    case D3DFMT_R3G3B2: return Narrow(r, 3) << 5 | Narrow(g, 3) << 2 | Narrow(b, 2);
    case D3DFMT_A8R3G3B2: return a << 8 | Narrow(r, 3) << 5 | Narrow(g, 3) << 2 | Narrow(b, 2);
    case D3DFMT_A8: return a;
    // Luminance formats keep one grey value and drop the colour.
    case D3DFMT_L8: return Luminance(p);
    case D3DFMT_A8L8: return a << 8 | Luminance(p);
    case D3DFMT_A4L4: return Narrow(a, 4) << 4 | Narrow(Luminance(p), 4);
    // Red becomes U and green becomes V, each as a signed byte; blue and alpha are dropped.
    case D3DFMT_V8U8: return ToSigned(g, 127, 0xFF) << 8 | ToSigned(r, 127, 0xFF);
    case D3DFMT_Q8W8V8U8:
      // Alpha goes to Q and blue goes to W.
      return ToSigned(a, 127, 0xFF) << 24 | ToSigned(b, 127, 0xFF) << 16 | ToSigned(g, 127, 0xFF) << 8 |
             ToSigned(r, 127, 0xFF);
    // Blue is kept unsigned as L, and the top byte is set to 255.
    case D3DFMT_X8L8V8U8: return 0xFF000000u | b << 16 | ToSigned(g, 127, 0xFF) << 8 | ToSigned(r, 127, 0xFF);
    case D3DFMT_V16U16: return ToSigned(g, 32767, 0xFFFF) << 16 | ToSigned(r, 32767, 0xFFFF);
    default: return 0;
  }
}

// Reverses Pack for each format. Alpha that a format lacks comes back as 255, while A8 gives
// colour 0.
std::uint32_t Unpack(D3DFORMAT f, std::uint32_t v) {
  auto argb = [](std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
  };
  switch (f) {
    case D3DFMT_A8R8G8B8: return v;
    // R8G8B8 has only three bytes read, so its top byte is 0 until alpha is set here.
    case D3DFMT_X8R8G8B8: case D3DFMT_R8G8B8: return v | 0xFF000000u;
    case D3DFMT_R5G6B5: return argb(255, Widen(v >> 11, 5), Widen((v >> 5) & 63, 6), Widen(v & 31, 5));
    case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5:
      // X1R5G5B5 always reads as opaque, whatever its top bit holds.
      return argb(f == D3DFMT_X1R5G5B5 || (v & 0x8000) ? 255 : 0, Widen((v >> 10) & 31, 5), Widen((v >> 5) & 31, 5),
                  Widen(v & 31, 5));
    case D3DFMT_A4R4G4B4: case D3DFMT_X4R4G4B4:
      return argb(f == D3DFMT_X4R4G4B4 ? 255 : Widen(v >> 12, 4), Widen((v >> 8) & 15, 4), Widen((v >> 4) & 15, 4),
                  Widen(v & 15, 4));
    case D3DFMT_R3G3B2: return argb(255, Widen((v >> 5) & 7, 3), Widen((v >> 2) & 7, 3), Widen(v & 3, 2));
    case D3DFMT_A8R3G3B2: return argb(v >> 8, Widen((v >> 5) & 7, 3), Widen((v >> 2) & 7, 3), Widen(v & 3, 2));
    case D3DFMT_A8: return argb(v & 0xFF, 0, 0, 0);
    case D3DFMT_L8: return argb(255, v & 0xFF, v & 0xFF, v & 0xFF);
    case D3DFMT_A8L8: return argb(v >> 8, v & 0xFF, v & 0xFF, v & 0xFF);
    case D3DFMT_A4L4: {
      const std::uint32_t l = Widen(v & 15, 4);
      return argb(Widen((v >> 4) & 15, 4), l, l, l);
    }
    // Signed formats with no blue field give blue 255 and alpha 255.
    case D3DFMT_V8U8: return argb(255, FromSigned(v & 0xFF, 8), FromSigned((v >> 8) & 0xFF, 8), 255);
    case D3DFMT_Q8W8V8U8:
      return argb(FromSigned(v >> 24, 8), FromSigned(v & 0xFF, 8), FromSigned((v >> 8) & 0xFF, 8),
                  FromSigned((v >> 16) & 0xFF, 8));
    case D3DFMT_X8L8V8U8: return argb(255, FromSigned(v & 0xFF, 8), FromSigned((v >> 8) & 0xFF, 8), (v >> 16) & 0xFF);
    case D3DFMT_V16U16: return argb(255, FromSigned(v & 0xFFFF, 16), FromSigned(v >> 16, 16), 255);
    default: return 0;
  }
}

}  // namespace

// Block formats give the mean per texel: DXT1 is 8 bytes for 16 texels, or 4 bits, and DXT2 to
// DXT5 are 16 bytes, or 8 bits. 0 marks a format this file cannot convert.
std::uint32_t BitsPerTexel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_Q8W8V8U8: case D3DFMT_X8L8V8U8: case D3DFMT_V16U16:
      return 32;
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: case D3DFMT_A8R3G3B2: case D3DFMT_A8L8: case D3DFMT_V8U8:
      return 16;
    case D3DFMT_R3G3B2: case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_A4L4: return 8;
    case D3DFMT_DXT1: return 4;
    case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5: return 8;
    default: return 0;
  }
}

// A format counts as convertible exactly when it has a known size.
bool CanConvert(D3DFORMAT f) { return BitsPerTexel(f) != 0; }

bool FormatHasAlpha(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_A8R3G3B2: case D3DFMT_A8:
    case D3DFMT_A8L8: case D3DFMT_A4L4: case D3DFMT_DXT1: case D3DFMT_DXT2:
    case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5: case D3DFMT_P8:
      return true;
    default: return false;
  }
}

// pitch is the byte distance between rows, or between rows of blocks for DXT formats. For a format
// of unknown size it returns false and writes nothing.
bool WriteSurface(D3DFORMAT f, const Image& image, void* dst, std::size_t pitch) {
  if (IsBlockFormat(f)) {
    EncodeDxtSurface(f, image, static_cast<std::uint8_t*>(dst), pitch);
    return true;
  }
  const std::uint32_t bytes = BitsPerTexel(f) / 8;
  if (bytes == 0) return false;
  if (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) {
    // The texels as they are, row by row.
    const std::uint32_t opaque = f == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst) + y * pitch);
      const std::uint32_t* from = image.argb.data() + std::size_t(y) * image.width;
      // A8R8G8B8 copies each row whole, while X8R8G8B8 forces alpha to 255 texel by texel.
      if (!opaque) {
        std::memcpy(row, from, std::size_t(image.width) * 4);
        continue;
      }
      for (std::uint32_t x = 0; x < image.width; ++x) row[x] = from[x] | opaque;
    }
    return true;
  }
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* row = static_cast<std::uint8_t*>(dst) + y * pitch;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint32_t v = Pack(f, image.at(x, y));
      // Each texel is stored little-endian in its byte width, so R8G8B8 keeps the low three bytes
      // and alpha never reaches memory.
      for (std::uint32_t i = 0; i < bytes; ++i) row[x * bytes + i] = std::uint8_t(v >> (8 * i));
    }
  }
  return true;
}

bool ReadSurface(D3DFORMAT f, const void* src, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                 Image& out) {
  // out is sized before the format is checked, so it has width × height texels even when false is
  // returned.
  out = Image(width, height);
  if (IsBlockFormat(f)) {
    DecodeDxtSurface(f, static_cast<const std::uint8_t*>(src), pitch, out);
    return true;
  }
  const std::uint32_t bytes = BitsPerTexel(f) / 8;
  if (bytes == 0) return false;
  if (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) {
    const std::uint32_t opaque = f == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
    for (std::uint32_t y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(src) + y * pitch);
      std::uint32_t* to = out.argb.data() + std::size_t(y) * width;
      // The unused byte of X8R8G8B8 reads back as alpha 255.
      for (std::uint32_t x = 0; x < width; ++x) to[x] = row[x] | opaque;
    }
    return true;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = static_cast<const std::uint8_t*>(src) + y * pitch;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t v = 0;
      // Gathers the bytes low first, the inverse of the store in WriteSurface.
      for (std::uint32_t i = 0; i < bytes; ++i) v |= std::uint32_t(row[x * bytes + i]) << (8 * i);
      out.at(x, y) = Unpack(f, v);
    }
  }
  return true;
}

}  // namespace d3dx
