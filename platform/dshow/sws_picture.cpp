#include "dshow/sws_picture.h"

#include <cstddef>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace dshow {

namespace {

// Rows of a picture of to's format and size copied into it; negative strides are walked as they are.
void CopyPicture(const SwsPicture& to, const uint8_t* const from[4], const int fromLines[4]) {
  uint8_t* dst[4] = {to.data[0], to.data[1], to.data[2], to.data[3]};
  int dstLines[4] = {to.linesize[0], to.linesize[1], to.linesize[2], to.linesize[3]};
  const uint8_t* src[4] = {from[0], from[1], from[2], from[3]};
  const int srcLines[4] = {fromLines[0], fromLines[1], fromLines[2], fromLines[3]};
  av_image_copy(dst, dstLines, src, srcLines, to.format, to.width, to.height);
}

// `*frame` made to hold a writable picture of the format and size, in FFmpeg's own layout; kept
// from one call to the next while they stay the same.
bool Fit(AVFrame** frame, const SwsPicture& like) {
  if (!*frame && !(*frame = av_frame_alloc())) return false;
  AVFrame* f = *frame;
  if (f->data[0] && f->format == like.format && f->width == like.width && f->height == like.height) return true;
  av_frame_unref(f);
  f->format = like.format;
  f->width = like.width;
  f->height = like.height;
  if (av_frame_get_buffer(f, 0) < 0) return false;
  // swscale takes a pixel past the last of an odd row into its last chroma sample: let it be
  // the same every time.
  for (AVBufferRef* buf : f->buf)
    if (buf) std::memset(buf->data, 0, buf->size);
  return true;
}

bool Valid(const SwsPicture& p) { return p.format != AV_PIX_FMT_NONE && p.width > 0 && p.height > 0 && p.data[0]; }

}  // namespace

SwsPicture SwsPicture::Frame(const AVFrame* frame) {
  SwsPicture p;
  p.format = static_cast<AVPixelFormat>(frame->format);
  p.width = frame->width;
  p.height = frame->height;
  for (int i = 0; i < 4; ++i) {
    p.data[i] = frame->data[i];
    p.linesize[i] = frame->linesize[i];
  }
  p.padded = true;
  return p;
}

SwsPicture SwsPicture::Dib(void* bits, AVPixelFormat format, int width, int height, bool bottomUp) {
  SwsPicture p;
  p.format = format;
  p.width = width;
  p.height = height;
  const int stride = (av_image_get_linesize(format, width, 0) + 3) & ~3;
  auto* first = static_cast<uint8_t*>(bits);
  if (stride <= 0 || height <= 0) return p;
  p.data[0] = bottomUp ? first + static_cast<std::ptrdiff_t>(height - 1) * stride : first;
  p.linesize[0] = bottomUp ? -stride : stride;
  return p;
}

SwsPicture SwsPicture::Planar(void* data, AVPixelFormat format, int width, int height) {
  SwsPicture p;
  p.format = format;
  p.width = width;
  p.height = height;
  if (av_image_fill_arrays(p.data, p.linesize, static_cast<uint8_t*>(data), format, width, height, 1) < 0)
    p.data[0] = nullptr;
  return p;
}

SwsConverter::~SwsConverter() {
  sws_freeContext(m_sws);
  av_frame_free(&m_in);
  av_frame_free(&m_out);
}

bool SwsConverter::Convert(const SwsPicture& from, const SwsPicture& to) {
  if (!Valid(from) || !Valid(to)) return false;
  // The same picture in another layout is a copy of its rows, which swscale would make too.
  if (from.format == to.format && from.width == to.width && from.height == to.height) {
    CopyPicture(to, from.data, from.linesize);
    return true;
  }
  const uint8_t* const* src = from.data;
  const int* srcLines = from.linesize;
  if (!from.padded) {
    if (!Fit(&m_in, from)) return false;
    CopyPicture(SwsPicture::Frame(m_in), from.data, from.linesize);
    src = m_in->data;
    srcLines = m_in->linesize;
  }
  uint8_t* const* dst = to.data;
  const int* dstLines = to.linesize;
  if (!to.padded) {
    if (!Fit(&m_out, to)) return false;
    dst = m_out->data;
    dstLines = m_out->linesize;
  }
  m_sws = sws_getCachedContext(m_sws, from.width, from.height, from.format, to.width, to.height, to.format, m_flags,
                               nullptr, nullptr, nullptr);
  if (!m_sws || sws_scale(m_sws, src, srcLines, 0, from.height, dst, dstLines) <= 0) return false;
  if (!to.padded) CopyPicture(to, m_out->data, m_out->linesize);
  return true;
}

}  // namespace dshow
