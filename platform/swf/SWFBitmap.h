// Bitmaps of a movie, decoded once at load into premultiplied 32-bit ARGB rows (B, G, R, A bytes
// in memory), the layout Cairo draws from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swf {

// A bitmap may not exceed this many pixels (a tiny compressed file can claim 65535 x 65535).
constexpr size_t kMaxBitmapPixels = 4096u * 4096u;
// All bitmaps of one movie together; tiny compressed data can claim many large bitmaps.
constexpr size_t kMaxMoviePixels = 2 * kMaxBitmapPixels;

struct SWFBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // width * height, premultiplied
};

// JPEG data, optionally preceded by separate tables (DefineBits with JPEGTables). The stray
// end/start marker pair some encoders put between tables and image is removed.
// Images larger than maxPixels are refused before they are decoded. Both decoders look at the
// thread's stop (win::WorkStopped) every few rows and give up with kLoadStopped in error.
bool DecodeJPEG(const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size,
                SWFBitmap& out, std::string& error, size_t maxPixels = kMaxBitmapPixels);
// Applies an 8-bit alpha plane (width * height bytes) to a decoded JPEG.
void ApplyAlpha(SWFBitmap& bmp, const uint8_t* alpha);
// DefineBitsLossless (alpha = false) and DefineBitsLossless2 (alpha = true) bodies after the
// character id.
bool DecodeLossless(const uint8_t* body, size_t size, bool alpha, SWFBitmap& out, std::string& error,
                    size_t maxPixels = kMaxBitmapPixels);

}  // namespace swf
