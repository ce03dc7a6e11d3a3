// Pictures converted at widths whose rows are no multiple of swscale's vector steps, in the
// layouts the layer hands out (bottom-up DIBs, IYUV planes) and takes in: nothing is touched
// past a caller's picture, and every row is the one swscale makes in FFmpeg's own layout.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "dshow/sws_picture.h"
#include "guarded_block.h"

namespace {

using dshow::SwsConverter;
using dshow::SwsPicture;

enum class Layout { Frame, DibBottomUp, DibTopDown, Planar };

struct Side {
  AVPixelFormat format;
  Layout layout;
};

struct Case {
  const char* name;
  Side from, to;
};

const Case kCases[] = {
    {"decoded 4:2:0 to a DIB", {AV_PIX_FMT_YUV420P, Layout::Frame}, {AV_PIX_FMT_BGR24, Layout::DibBottomUp}},
    {"decoded 4:2:2 to a DIB", {AV_PIX_FMT_YUV422P, Layout::Frame}, {AV_PIX_FMT_BGR24, Layout::DibBottomUp}},
    {"decoded NV12 to a DIB", {AV_PIX_FMT_NV12, Layout::Frame}, {AV_PIX_FMT_BGR24, Layout::DibBottomUp}},
    {"decoded 10-bit to a DIB", {AV_PIX_FMT_YUV420P10LE, Layout::Frame}, {AV_PIX_FMT_BGR24, Layout::DibBottomUp}},
    {"decoded planar RGB to a DIB", {AV_PIX_FMT_GBRP, Layout::Frame}, {AV_PIX_FMT_BGR24, Layout::DibBottomUp}},
    {"decoded 4:2:0 to IYUV", {AV_PIX_FMT_YUV420P, Layout::Frame}, {AV_PIX_FMT_YUV420P, Layout::Planar}},
    {"decoded full range to IYUV", {AV_PIX_FMT_YUVJ420P, Layout::Frame}, {AV_PIX_FMT_YUV420P, Layout::Planar}},
    {"IYUV to a 24-bit DIB", {AV_PIX_FMT_YUV420P, Layout::Planar}, {AV_PIX_FMT_BGR24, Layout::DibBottomUp}},
    {"IYUV to a 32-bit DIB", {AV_PIX_FMT_YUV420P, Layout::Planar}, {AV_PIX_FMT_BGRA, Layout::DibBottomUp}},
    {"top-down DIB to bottom-up", {AV_PIX_FMT_BGR24, Layout::DibTopDown}, {AV_PIX_FMT_BGR24, Layout::DibBottomUp}},
    {"32-bit DIB to a 24-bit one", {AV_PIX_FMT_BGRA, Layout::DibBottomUp}, {AV_PIX_FMT_BGR24, Layout::DibBottomUp}},
    {"DIB to an encoder's 4:2:0 frame", {AV_PIX_FMT_BGR24, Layout::DibBottomUp}, {AV_PIX_FMT_YUV420P, Layout::Frame}},
};

constexpr int kFlags = SWS_BILINEAR | SWS_ACCURATE_RND;

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

FramePtr NewFrame(AVPixelFormat format, int width, int height) {
  FramePtr f(av_frame_alloc());
  f->format = format;
  f->width = width;
  f->height = height;
  if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
  return f;
}

// A picture of the side's layout: an FFmpeg frame, or exact bytes at the end of guarded memory.
struct Placed {
  FramePtr frame;
  std::unique_ptr<testsupport::GuardedBlock> block;
  SwsPicture picture;
};

Placed Place(const Side& side, int width, int height) {
  Placed p;
  if (side.layout == Layout::Frame) {
    p.frame = NewFrame(side.format, width, height);
    p.picture = SwsPicture::Frame(p.frame.get());
    return p;
  }
  const bool planar = side.layout == Layout::Planar;
  const int stride = (av_image_get_linesize(side.format, width, 0) + 3) & ~3;
  const auto bytes = static_cast<std::size_t>(planar ? av_image_get_buffer_size(side.format, width, height, 1)
                                                     : stride * height);
  p.block = std::make_unique<testsupport::GuardedBlock>(bytes);
  p.picture = planar ? SwsPicture::Planar(p.block->data(), side.format, width, height)
                     : SwsPicture::Dib(p.block->data(), side.format, width, height, side.layout == Layout::DibBottomUp);
  return p;
}

int PlaneHeight(const SwsPicture& p, int plane) {
  return plane == 1 || plane == 2 ? -((-p.height) >> av_pix_fmt_desc_get(p.format)->log2_chroma_h) : p.height;
}

// Every plane's rows from top to bottom, each as wide as its pixels.
std::string Rows(const SwsPicture& p) {
  std::string rows;
  for (int plane = 0; plane < 4 && p.data[plane]; ++plane) {
    const int bytes = av_image_get_linesize(p.format, p.width, plane);
    for (int y = 0; y < PlaneHeight(p, plane); ++y)
      rows.append(reinterpret_cast<const char*>(p.data[plane] + static_cast<std::ptrdiff_t>(y) * p.linesize[plane]),
                  static_cast<std::size_t>(bytes));
  }
  return rows;
}

TEST(SwsConverter, WritesAndReadsNothingPastAPictureAndEveryRowIsSwscales) {
  av_log_set_level(AV_LOG_ERROR);  // full-range formats are warned about on every context
  std::vector<int> widths;
  for (int w = 160; w <= 200; ++w) widths.push_back(w);
  widths.insert(widths.end(), {322, 426, 852, 854, 1366});
  std::mt19937 random(44);
  for (const Case& c : kCases) {
    SwsConverter converter(kFlags);  // one kept from size to size, as a stream's is
    for (const int width : widths) {
      for (const int height : {8, 7}) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width) + "x" + std::to_string(height));
        // The source as FFmpeg lays it out, noise in every pixel and nothing beside them.
        const FramePtr source = NewFrame(c.from.format, width, height);
        ASSERT_TRUE(source);
        const SwsPicture all = SwsPicture::Frame(source.get());
        for (int plane = 0; plane < 4 && source->buf[plane]; ++plane)
          std::memset(source->buf[plane]->data, 0, source->buf[plane]->size);
        for (int plane = 0; plane < 4 && all.data[plane]; ++plane)
          for (int y = 0; y < PlaneHeight(all, plane); ++y)
            for (int x = 0; x < av_image_get_linesize(all.format, width, plane); ++x)
              all.data[plane][y * all.linesize[plane] + x] = static_cast<uint8_t>(random());
        // What swscale makes of it in FFmpeg's own layout.
        const FramePtr expected = NewFrame(c.to.format, width, height);
        SwsContext* sws = sws_getContext(width, height, c.from.format, width, height, c.to.format, kFlags, nullptr,
                                         nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        sws_scale(sws, source->data, source->linesize, 0, height, expected->data, expected->linesize);
        sws_freeContext(sws);

        const Placed from = Place(c.from, width, height);
        const Placed to = Place(c.to, width, height);
        ASSERT_TRUE(from.picture.data[0] && to.picture.data[0]);
        const uint8_t* sourceData[4] = {source->data[0], source->data[1], source->data[2], source->data[3]};
        uint8_t* fromData[4] = {from.picture.data[0], from.picture.data[1], from.picture.data[2], from.picture.data[3]};
        int fromLines[4] = {from.picture.linesize[0], from.picture.linesize[1], from.picture.linesize[2],
                            from.picture.linesize[3]};
        av_image_copy(fromData, fromLines, sourceData, source->linesize, c.from.format, width, height);

        ASSERT_TRUE(converter.Convert(from.picture, to.picture));
        EXPECT_TRUE(Rows(to.picture) == Rows(SwsPicture::Frame(expected.get())));
      }
    }
  }
}

TEST(SwsConverter, RefusesWhatSwscaleCannotMake) {
  SwsConverter converter(kFlags);
  const FramePtr frame = NewFrame(AV_PIX_FMT_YUV420P, 16, 16);
  std::vector<uint8_t> bits(16 * 16 * 3, 7);
  const std::vector<uint8_t> before = bits;
  SwsPicture none = SwsPicture::Dib(bits.data(), AV_PIX_FMT_BGR24, 16, 16, true);
  none.width = 0;
  EXPECT_FALSE(converter.Convert(SwsPicture::Frame(frame.get()), none));
  // A hardware surface format is no picture swscale can write.
  SwsPicture surface = SwsPicture::Dib(bits.data(), AV_PIX_FMT_BGR24, 16, 16, true);
  surface.format = AV_PIX_FMT_VAAPI;
  EXPECT_FALSE(converter.Convert(SwsPicture::Frame(frame.get()), surface));
  EXPECT_EQ(bits, before);
}

}  // namespace
