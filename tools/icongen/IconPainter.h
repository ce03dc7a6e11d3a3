// Draws a plug-in's icon: an 8-bit picture with a 256-entry palette whose colours and emblem
// come from the plug-in's name, so that every plug-in gets its own recognisable picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct IconPicture {
  int width = 0;
  int height = 0;
  std::array<std::uint32_t, 256> palette{};  // 0x00RRGGBB
  std::vector<std::uint8_t> pixels;          // palette indices, row 0 at the top
};

// Sides of 1 to 256 pixels; anything else gives an empty picture.
IconPicture PaintIcon(const std::string& name, int width, int height);

// The picture as a .bmp file: BITMAPFILEHEADER, BITMAPINFOHEADER (8 bits, 256 colours),
// palette, bottom-up rows padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmp8(const IconPicture& picture);
