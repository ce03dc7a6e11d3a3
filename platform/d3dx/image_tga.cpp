// TGA files: colour-mapped, true-colour and grey, uncompressed and run-length encoded, with
// 8, 16, 24 and 32 bits per pixel, either row order and either column order.
#include <algorithm>

#include "d3dx/image_bytes.h"
#include "d3dx/image_core.h"
#include "win/workstopcheck.h"

namespace d3dx {
namespace {

// One stored pixel of `bytes` bytes as ARGB; `grey` for the grey-scale image types.
std::uint32_t TgaPixel(const std::uint8_t* p, std::uint32_t bytes, bool grey, bool alpha) {
  // Pixels of 1 byte are grey copied into all three colour channels, so 0x80 becomes 0xFF808080.
  // Pixels of 2 bytes are grey plus alpha, or 5-5-5 colour whose top bit is alpha only when alpha
  // is asked for. Pixels of 3 bytes are stored blue, green, red. Any other size reads a fourth
  // byte as alpha, or sets 0xFF without alpha.
  switch (bytes) {
    case 1: return 0xFF000000u | (std::uint32_t(p[0]) * 0x010101u);
    case 2: {
      if (grey) return (std::uint32_t(p[1]) << 24) | (std::uint32_t(p[0]) * 0x010101u);
      const std::uint32_t v = LoadLE16(p);
      const std::uint32_t a = alpha ? ((v & 0x8000) ? 0xFF : 0) : 0xFF;
      return (a << 24) | (Widen((v >> 10) & 31, 5) << 16) | (Widen((v >> 5) & 31, 5) << 8) | Widen(v & 31, 5);
    }
    case 3: return 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    default: return ((alpha ? std::uint32_t(p[3]) : 0xFF) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
  }
}

}  // namespace

HRESULT DecodeTga(const std::uint8_t* data, std::size_t size, ImageFile& out, bool infoOnly) {
  // The fixed header takes 18 bytes; fields below are read at their offsets in it.
  if (size < 18) return D3DXERR_INVALIDDATA;
  const std::uint32_t idLength = data[0];
  const std::uint32_t mapType = data[1];
  const std::uint32_t type = data[2];
  const std::uint32_t mapFirst = LoadLE16(data + 3);
  const std::uint32_t mapLength = LoadLE16(data + 5);
  const std::uint32_t mapBits = data[7];
  const std::uint32_t width = LoadLE16(data + 12);
  const std::uint32_t height = LoadLE16(data + 14);
  const std::uint32_t bits = data[16];
  const std::uint32_t descriptor = data[17];
  // Types 9 to 11 are the run-length forms of types 1 to 3.
  const bool rle = type >= 9;
  const std::uint32_t baseType = rle ? type - 8 : type;
  // Only types 1, 2, 3, 9, 10 and 11 pass; type 0 fails through baseType 0.
  if (baseType < 1 || baseType > 3 || (type > 3 && type < 9) || type > 11) return D3DXERR_INVALIDDATA;
  if (width == 0 || height == 0) return D3DXERR_INVALIDDATA;

  const bool mapped = baseType == 1;
  const bool grey = baseType == 3;
  // Any nonzero count of alpha bits is treated as alpha present.
  const std::uint32_t alphaBits = descriptor & 0x0F;
  D3DFORMAT format;
  if (mapped) {
    // Indices are one byte, so a map longer than 256 entries could not all be reached.
    if (mapType != 1 || bits != 8 || mapLength == 0 || mapLength > 256 ||
        (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32))
      return D3DXERR_INVALIDDATA;
    format = D3DFMT_P8;
  } else if (grey) {
    if (bits != 8 && bits != 16) return D3DXERR_INVALIDDATA;
    format = bits == 8 ? D3DFMT_L8 : D3DFMT_A8L8;
  } else {
    switch (bits) {
      // Bit counts of 15 and 16 both store two bytes per pixel.
      case 15: case 16: format = alphaBits ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5; break;
      case 24: format = D3DFMT_R8G8B8; break;
      case 32: format = alphaBits ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8; break;
      default: return D3DXERR_INVALIDDATA;
    }
  }
  const std::uint32_t pixelBytes = (bits + 7) / 8;
  const std::uint32_t mapEntryBytes = mapType == 1 ? (mapBits + 7) / 8 : 0;
  std::size_t pos = 18 + idLength;
  const std::size_t mapBytes = mapType == 1 ? std::size_t(mapLength) * mapEntryBytes : 0;
  // A colour map is skipped by its size even for image types that do not use it.
  if (pos + mapBytes > size) return D3DXERR_INVALIDDATA;

  // Enough data must stand behind the claimed size: all of it uncompressed, and at least one
  // byte per 128 pixels (the longest run packet) when run-length encoded.
  const std::uint64_t texels = std::uint64_t(width) * height;
  const std::uint64_t available = size - pos - mapBytes;
  // For example, 1000 x 1000 RLE at 24 bits needs at least 7813 packets x 4 = 31252 bytes, and
  // uncompressed needs 3000000. This check is what lets the uncompressed loop read without bounds
  // checks.
  if (rle ? (texels + 127) / 128 * (1 + pixelBytes) > available : texels * pixelBytes > available)
    return D3DXERR_INVALIDDATA;
  if (!SizeAcceptable(width, height)) return D3DXERR_INVALIDDATA;

  out = ImageFile{};
  out.kind = FileKind::Tga;
  out.format = format;
  out.width = width;
  out.height = height;
  if (infoOnly) return S_OK;

  // Map entries the file does not fill stay 0, and every byte index falls inside the 256 entries.
  // Entries that mapFirst pushes past 255 are dropped.
  std::uint32_t palette[256] = {};
  if (mapped) {
    for (std::uint32_t i = 0; i < mapLength && mapFirst + i < 256; ++i)
      palette[mapFirst + i] = TgaPixel(data + pos + i * mapEntryBytes, mapEntryBytes, false, mapBits == 32);
  }
  pos += mapBytes;

  // Pixels in file order; placed into rows afterwards by the origin bits.
  Texels pixels;
  pixels.reserve(texels);
  auto decode = [&](const std::uint8_t* p) {
    return mapped ? palette[p[0]] : TgaPixel(p, pixelBytes, grey, alphaBits != 0);
  };
  // A picture nobody wants any more is given up between bands of texels.
  win::WorkStopCheck band("tga band", kBandTexels, false);
  if (!rle) {
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x, pos += pixelBytes) pixels.push_back(decode(data + pos));
      // No stop check after the last row, so a finished picture is never given up.
      if (y + 1 < height && band.Next(width)) return E_ABORT;
    }
  } else {
    while (pixels.size() < texels) {
      if (pos >= size) return D3DXERR_INVALIDDATA;
      const std::uint32_t header = data[pos++];
      // A packet covers 1 to 128 pixels.
      const std::uint32_t count = (header & 0x7F) + 1;
      if (pixels.size() + count > texels) return D3DXERR_INVALIDDATA;  // a run across the end
      // With the high bit set, one pixel follows and is repeated count times. Otherwise count raw
      // pixels follow.
      if (header & 0x80) {
        if (pos + pixelBytes > size) return D3DXERR_INVALIDDATA;
        const std::uint32_t v = decode(data + pos);
        pos += pixelBytes;
        pixels.insert(pixels.end(), count, v);
      } else {
        if (pos + std::size_t(count) * pixelBytes > size) return D3DXERR_INVALIDDATA;
        for (std::uint32_t i = 0; i < count; ++i, pos += pixelBytes) pixels.push_back(decode(data + pos));
      }
      if (pixels.size() < texels && band.Next(count)) return E_ABORT;
    }
  }

  // Descriptor bit 4 sets right-to-left columns and bit 5 top-down rows; with bit 5 clear, the
  // file's first row is the bottom.
  const bool rightToLeft = descriptor & 0x10;
  const bool topDown = descriptor & 0x20;
  // Turned in place: the file's pixels become the picture without a second buffer.
  Image image;
  image.width = width;
  image.height = height;
  image.argb = std::move(pixels);
  // Rows y and height-1-y are swapped; for height 5 that is 0 with 4 and 1 with 3, and the middle
  // row stays.
  if (!topDown)
    for (std::uint32_t y = 0; y < height / 2; ++y)
      std::swap_ranges(image.argb.begin() + std::ptrdiff_t(std::size_t(y) * width),
                       image.argb.begin() + std::ptrdiff_t(std::size_t(y + 1) * width),
                       image.argb.begin() + std::ptrdiff_t(std::size_t(height - 1 - y) * width));
  if (rightToLeft)
    for (std::uint32_t y = 0; y < height; ++y)
      std::reverse(image.argb.begin() + std::ptrdiff_t(std::size_t(y) * width),
                   image.argb.begin() + std::ptrdiff_t(std::size_t(y + 1) * width));
  // The picture becomes one face holding one image.
  out.faces.emplace_back().push_back(std::move(image));
  return S_OK;
}

}  // namespace d3dx
