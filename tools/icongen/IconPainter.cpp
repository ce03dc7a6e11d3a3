/*
 * Paints an 8-bit icon from a name and encodes it as a BMP; the same name always gives the same
 * picture. A hash of the name supplies a hue, from which come the frame, emblem and shade colours
 * and a dark-to-light background ramp in palette entries 16 to 255. Higher bits of the hash choose
 * a left-right mirrored 5 x 5 emblem, drawn over a shadow offset by one pixel, and a one-pixel
 * frame is drawn last around the edge. EncodeBmp8 writes the palette and then the rows bottom-up,
 * each padded to four bytes.
 */
#include "IconPainter.h"

#include <algorithm>
#include <cmath>

namespace {

// FNV-1a: stable across builds and machines, so an icon never changes by itself.
std::uint32_t HashName(const std::string& name) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::uint32_t Hue(float hue, float saturation, float value) {
  // The hue is scaled to six sectors. For example, hue 0.25 gives h = 1.5, which is sector 1 with
  // a fraction f of 0.5.
  const float h = std::fmod(hue, 1.0f) * 6.0f;
  const int sector = static_cast<int>(h);
  const float f = h - static_cast<float>(sector);
  // These are the usual HSV mixes. Hue 0 with full saturation and value gives pure red, 0xFF0000.
  const float p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
  float r = value, g = t, b = p;
  switch (sector % 6) {
    case 1: r = q, g = value, b = p; break;
    case 2: r = p, g = value, b = t; break;
    case 3: r = p, g = q, b = value; break;
    case 4: r = t, g = p, b = value; break;
    case 5: r = value, g = p, b = q; break;
    default: break;
  }
  // Each channel is clamped to 0..1 and rounded to the nearest byte.
  auto byte = [](float x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

enum : std::uint8_t { kBlack = 0, kFrame = 1, kEmblem = 2, kShade = 3, kBackground = 16 };

}  // namespace

IconPicture PaintIcon(const std::string& name, int width, int height) {
  IconPicture pic;
  // A size outside 1..256 returns the picture without painting it.
  if (width < 1 || height < 1 || width > 256 || height > 256) return pic;
  pic.width = width;
  pic.height = height;
  pic.pixels.assign(static_cast<std::size_t>(width) * height, kBackground);

  const std::uint32_t h = HashName(name);
  // The low 12 bits of the hash give a hue fraction from 0 to 4095/4096.
  const float hue = static_cast<float>(h & 0xFFF) / 4096.0f;
  pic.palette[kBlack] = 0x000000;
  pic.palette[kFrame] = Hue(hue, 0.5f, 1.0f);
  pic.palette[kEmblem] = Hue(hue + 0.5f, 0.8f, 1.0f);
  pic.palette[kShade] = Hue(hue + 0.5f, 0.8f, 0.45f);
  // the background is a vertical ramp of the name's hue in the upper palette entries
  for (int i = kBackground; i < 256; ++i)
    pic.palette[i] = Hue(hue, 0.9f, 0.15f + 0.5f * static_cast<float>(i - kBackground) / 239.0f);
  // The top row gets entry 16 + 239 = 255, the lightest, and the bottom row gets 16, the darkest.
  // A height of 1 divides by 1 and gets entry 16.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pic.pixels[y * width + x] = static_cast<std::uint8_t>(kBackground + (height - 1 - y) * 239 / std::max(1, height - 1));

  // a mirrored 5 x 5 emblem from 15 bits of the name, drawn with a shadow inside a frame
  const int cell = std::max(1, std::min(width, height) / 7);
  // This centres the 5-cell grid. A 32 x 32 icon has cells of 32 / 7 = 4 pixels and an offset of
  // (32 - 20) / 2 = 6.
  const int ox = (width - 5 * cell) / 2, oy = (height - 5 * cell) / 2;
  auto fill = [&](int x0, int y0, std::uint8_t colour) {
    for (int y = y0; y < y0 + cell; ++y)
      for (int x = x0; x < x0 + cell; ++x)
        if (x >= 0 && y >= 0 && x < width && y < height) pic.pixels[y * width + x] = colour;
  };
  bool any = false;
  for (int pass = 0; pass < 2; ++pass)
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col) {
        // Bit 12 + row x 3 + col chooses a cell of the three left columns, so row 1, column 2
        // reads bit 17.
        const bool on = ((h >> (12 + row * 3 + col)) & 1) != 0 || (!any && row == 2 && col == 2);
        if (!on) continue;
        any = true;
        // Each cell is drawn at its column and its mirror 4 - col. The middle column maps to
        // itself.
        for (int c : {col, 4 - col}) {
          const int x = ox + c * cell, y = oy + row * cell;
          // All shadows are drawn in pass 0, one pixel right and down, so the emblem cells of pass
          // 1 cover them except along that offset edge.
          if (pass == 0)
            fill(x + 1, y + 1, kShade);
          else
            fill(x, y, kEmblem);
        }
      }
  // The frame is drawn last, so it covers any emblem or shadow pixels on the border.
  for (int x = 0; x < width; ++x) pic.pixels[x] = pic.pixels[(height - 1) * width + x] = kFrame;
  for (int y = 0; y < height; ++y) pic.pixels[y * width] = pic.pixels[y * width + width - 1] = kFrame;
  return pic;
}

std::vector<std::uint8_t> EncodeBmp8(const IconPicture& pic) {
  std::vector<std::uint8_t> out;
  // A picture without a positive size yields no bytes.
  if (pic.width <= 0 || pic.height <= 0) return out;
  const std::uint32_t stride = (static_cast<std::uint32_t>(pic.width) + 3) & ~3u;
  const std::uint32_t image = stride * static_cast<std::uint32_t>(pic.height);
  // The 14-byte file header, the 40-byte info header and 256 four-byte palette entries put the
  // pixels at byte 1078.
  const std::uint32_t offBits = 14 + 40 + 256 * 4;
  out.reserve(offBits + image);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offBits + image);
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(pic.width));
  Put32(out, static_cast<std::uint32_t>(pic.height));  // positive: bottom-up
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);  // BI_RGB
  Put32(out, image);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 256);
  Put32(out, 0);
  for (std::uint32_t rgb : pic.palette) {
    out.push_back(static_cast<std::uint8_t>(rgb));
    out.push_back(static_cast<std::uint8_t>(rgb >> 8));
    out.push_back(static_cast<std::uint8_t>(rgb >> 16));
    out.push_back(0);
  }
  for (int y = pic.height - 1; y >= 0; --y) {
    const auto* row = pic.pixels.data() + static_cast<std::size_t>(y) * pic.width;
    out.insert(out.end(), row, row + pic.width);
    // Each row is padded with zeros up to the four-byte stride.
    out.insert(out.end(), stride - static_cast<std::uint32_t>(pic.width), 0);
  }
  return out;
}
