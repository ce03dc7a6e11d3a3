// Pictures converted with swscale. Its vector code reads and writes rows in whole blocks, some
// bytes past a row's last pixel: a picture that ends where its memory ends (an exact sample, a
// DIB, a caller's buffer) is read or written past its end, and in a bottom-up picture, whose top
// row lies last in memory, each row written spills over the start of the row above, already
// done. So swscale here reads and writes only frames laid out as FFmpeg lays them out (aligned
// rows, padding after the last); a caller's exact picture is copied in or out row by row.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;
struct SwsContext;

namespace dshow {

// A picture's format, size, planes and strides (a negative stride walks up from the last row
// in memory, as a bottom-up DIB's does).
struct SwsPicture {
  AVPixelFormat format = AV_PIX_FMT_NONE;
  int width = 0, height = 0;
  uint8_t* data[4] = {};
  int linesize[4] = {};
  bool padded = false;  // FFmpeg's own memory, which swscale may use as it is

  // A frame FFmpeg decoded or allocated.
  static SwsPicture Frame(const AVFrame* frame);
  // A DIB's pixels: packed rows of a multiple of 4 bytes, the last row first when bottomUp.
  static SwsPicture Dib(void* bits, AVPixelFormat format, int width, int height, bool bottomUp);
  // Planes one after another with rows of no padding (IYUV).
  static SwsPicture Planar(void* data, AVPixelFormat format, int width, int height);
};

// Converts and scales pictures with the swscale flags given, keeping its context and its own
// frames from one picture to the next. One thread at a time.
class SwsConverter {
 public:
  explicit SwsConverter(int flags) : m_flags(flags) {}
  ~SwsConverter();
  SwsConverter(const SwsConverter&) = delete;
  SwsConverter& operator=(const SwsConverter&) = delete;

  // False when swscale cannot convert between the two or memory runs out; `to` is left as it was.
  bool Convert(const SwsPicture& from, const SwsPicture& to);

 private:
  int m_flags;
  SwsContext* m_sws = nullptr;
  AVFrame* m_in = nullptr;   // a caller's source, copied in
  AVFrame* m_out = nullptr;  // the result, before it is copied out to a caller's memory
};

}  // namespace dshow
