// A layer's icon made from a rendered picture: a square cut from the middle, averaged down to
// the icon's size, its light spread over the whole range, and put into 256 colours as the
// layer selector reads them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// 0x00RRGGBB pixels, row 0 at the top.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct IconPicture {
  int width = 0;
  int height = 0;
  std::array<std::uint32_t, 256> palette{};  // 0x00RRGGBB
  std::vector<std::uint8_t> pixels;          // palette indices, row 0 at the top
};

// A piece of `source` with the icon's shape, each icon pixel the average of the source pixels
// under it: the largest piece that fits, `zoom` times smaller, around the point (centreX,
// centreY) given in shares of the source's sides and kept inside it.
RgbPicture ScaleToIcon(const RgbPicture& source, int width, int height, float zoom = 1.0f, float centreX = 0.5f,
                       float centreY = 0.5f);

// Stretches the light so that the brightest few pixels reach white: a dim layer still reads
// at 32 x 32. A picture with no light is left as it is.
void SpreadLight(RgbPicture& picture);

// How much there is to see at icon size: the spread of the light, more when the picture is
// neither empty nor flooded.
double Readability(const RgbPicture& icon);

// The picture in at most 256 colours (median cut); the palette's unused entries stay black.
IconPicture ToPalette(const RgbPicture& picture);

// The picture as a .bmp file: BITMAPFILEHEADER, BITMAPINFOHEADER (8 bits, 256 colours),
// palette, bottom-up rows padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmp8(const IconPicture& picture);

// The picture as a 24-bit .bmp file, for looking icons over.
std::vector<std::uint8_t> EncodeBmp24(const RgbPicture& picture);
