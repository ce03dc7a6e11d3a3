// Uncompressed .bmp files as the generators write them: BITMAPFILEHEADER, BITMAPINFOHEADER
// (BI_RGB, 2835 pixels a metre), the palette if any, bottom-up rows padded to 4 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// 24 bits from 0x00RRGGBB pixels, top row first.
std::vector<std::uint8_t> EncodeBmp24(int width, int height, const std::uint32_t* rgb);

// 8 bits: a 256-entry palette of 0x00RRGGBB colours and one index a pixel, top row first.
std::vector<std::uint8_t> EncodeBmp8(int width, int height, const std::array<std::uint32_t, 256>& palette,
                                     const std::uint8_t* indices);
