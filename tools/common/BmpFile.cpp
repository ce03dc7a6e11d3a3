/*
 * Encodes pixel data as the bytes of an uncompressed BMP file. Both encoders call PutHeaders,
 * which writes the file and info headers from the row stride and the palette size. Each encoder
 * then appends its palette if it has one, followed by the rows, bottom row first, each padded with
 * zeros up to the stride.
 */
#include "BmpFile.h"

namespace {

// Values are written little-endian, low byte first.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The two headers of a picture whose rows take `stride` bytes, `colours` palette entries after them.
void PutHeaders(std::vector<std::uint8_t>& out, int width, int height, int bits, std::uint32_t colours,
                std::uint32_t stride) {
  const std::uint32_t image = stride * static_cast<std::uint32_t>(height);
  // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
  // palette entry. That is 54 bytes for 24 bits and 54 + 1024 = 1078 for 8 bits.
  const std::uint32_t offBits = 14 + 40 + colours * 4;
  out.reserve(offBits + image);
  out.push_back('B');
  out.push_back('M');
  // The first field is the whole file size: headers, palette and image.
  Put32(out, offBits + image);
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));  // positive: bottom-up
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, image);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::uint32_t* rgb) {
  std::vector<std::uint8_t> out;
  // Each row is three bytes a pixel, rounded up to a multiple of four. Width 5 gives 15 + 3 = 18
  // rounded down to 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  PutHeaders(out, width, height, 24, 0, stride);
  // The input is top row first, so it is walked from its last row to store the file bottom-up.
  for (int y = height - 1; y >= 0; --y) {
    const std::uint32_t* row = rgb + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      // The bytes are stored blue, green, red, taken from the low, middle and high bytes of
      // 0x00RRGGBB.
      out.push_back(static_cast<std::uint8_t>(row[x]));
      out.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      out.push_back(static_cast<std::uint8_t>(row[x] >> 16));
    }
    out.insert(out.end(), stride - static_cast<std::uint32_t>(width) * 3, 0);
  }
  return out;
}

std::vector<std::uint8_t> EncodeBmp8(int width, int height, const std::array<std::uint32_t, 256>& palette,
                                     const std::uint8_t* indices) {
  std::vector<std::uint8_t> out;
  // Width 5 gives a stride of 8, so each row gets 3 zero bytes of padding.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) & ~3u;
  PutHeaders(out, width, height, 8, 256, stride);
  for (std::uint32_t colour : palette) {
    out.push_back(static_cast<std::uint8_t>(colour));
    out.push_back(static_cast<std::uint8_t>(colour >> 8));
    out.push_back(static_cast<std::uint8_t>(colour >> 16));
    // Each palette entry is blue, green, red, then a zero reserved byte.
    out.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = indices + static_cast<std::size_t>(y) * width;
    out.insert(out.end(), row, row + width);
    out.insert(out.end(), stride - static_cast<std::uint32_t>(width), 0);
  }
  return out;
}
