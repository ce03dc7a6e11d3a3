// What a device context is to the bitmap classes: the pixel memory of a bitmap with its size,
// row pitch and depth, in the DIB layout. Images, canvases and copies hand one out where the
// program selects a bitmap into a memory DC; the window code wraps its own pixels in one.
#pragma once

#include <cstdint>

#include "win/types.h"
#include "wingdi_types.h"

struct DIBSurface {
  BYTE* bits = nullptr;  // the first stored row
  LONG width = 0;
  LONG height = 0;  // as in a BITMAPINFOHEADER: positive rows are stored bottom-up, negative top-down
  LONG pitch = 0;   // bytes from one stored row to the next
  WORD bitCount = 0;  // 1, 4, 8 (through the colour table), 16, 24 or 32
  const RGBQUAD* colors = nullptr;  // colour table of 1-, 4- and 8-bit pixels
  int colorCount = 0;
  // Channel masks of 16- and 32-bit pixels (BI_BITFIELDS); zero masks mean 5-5-5 or 8-8-8.
  DWORD redMask = 0;
  DWORD greenMask = 0;
  DWORD blueMask = 0;
  int stretchMode = COLORONCOLOR;

  bool IsValid() const;
  LONG AbsHeight() const { return height < 0 ? -height : height; }
  // Row y counted from the top of the picture.
  BYTE* Row(LONG y) const { return bits + static_cast<std::ptrdiff_t>(height > 0 ? height - 1 - y : y) * pitch; }
  // 0x00RRGGBB of the pixel at (x, y from the top); the caller keeps x, y inside.
  DWORD GetColor(LONG x, LONG y) const;
  void SetColor(LONG x, LONG y, DWORD rgb);
};

// One channel of a bit-field mask scaled to 0..255: the mask's highest bit is brought to bit 7.
struct DIBMaskChannel {
  DWORD mask = 0;
  int shift = 0;  // right shift when positive, left shift when negative
  DWORD max = 0;  // the mask after the shift; 0 for an empty mask

  explicit DIBMaskChannel(DWORD m = 0);
  // A channel of an empty mask is 0 (malformed bit fields only).
  BYTE Extract(DWORD pixel) const {
    if (max == 0) return 0;
    const DWORD v = pixel & mask;
    const DWORD s = shift >= 0 ? v >> shift : v << -shift;
    return static_cast<BYTE>(s * 255 / max);
  }
};

// BitBlt and StretchBlt between surfaces, clipped to both; the raster operation is applied to the
// destination's pixel values with a white brush as pattern. Stretching samples the nearest source
// pixel, or averages the covered source pixels in HALFTONE mode when shrinking. Negative
// destination or source sizes mirror. TRUE when both surfaces are usable.
BOOL DIBBitBlt(DIBSurface& dst, int x, int y, int width, int height, const DIBSurface& src, int sx,
               int sy, DWORD rop);
BOOL DIBStretchBlt(DIBSurface& dst, int x, int y, int width, int height, const DIBSurface& src,
                   int sx, int sy, int sourceWidth, int sourceHeight, DWORD rop);
