// links: velmora_dshow PkgConfig::BENCH_FFMPEG
// A movie picture converted into the layouts the DirectShow layer hands out (a bottom-up DIB,
// IYUV planes) and from them, through the converter that has swscale work in frames of FFmpeg's
// own layout and copies exact pictures in and out, beside swscale converting between two such
// frames, which is what the copies add to. Items per second are pictures per second.
extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "dshow/sws_picture.h"

namespace {

constexpr int kFlags = SWS_BILINEAR | SWS_ACCURATE_RND;

AVFrame* NewFrame(AVPixelFormat format, int width, int height) {
  AVFrame* f = av_frame_alloc();
  f->format = format;
  f->width = width;
  f->height = height;
  av_frame_get_buffer(f, 0);
  for (AVBufferRef* buf : f->buf)
    if (buf)
      for (std::size_t i = 0; i < buf->size; ++i) buf->data[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  return f;
}

enum class Path { DecodedToDib, DecodedToIyuv, IyuvToDib };

void Converter(benchmark::State& state, Path path) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  AVFrame* decoded = NewFrame(AV_PIX_FMT_YUV420P, width, height);
  std::vector<uint8_t> iyuv(static_cast<std::size_t>(av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1)));
  std::vector<uint8_t> dib(static_cast<std::size_t>((width * 3 + 3) & ~3) * height);
  const dshow::SwsPicture iyuvPicture = dshow::SwsPicture::Planar(iyuv.data(), AV_PIX_FMT_YUV420P, width, height);
  const dshow::SwsPicture dibPicture = dshow::SwsPicture::Dib(dib.data(), AV_PIX_FMT_BGR24, width, height, true);
  const dshow::SwsPicture from = path == Path::IyuvToDib ? iyuvPicture : dshow::SwsPicture::Frame(decoded);
  const dshow::SwsPicture to = path == Path::DecodedToIyuv ? iyuvPicture : dibPicture;
  dshow::SwsConverter converter(kFlags);
  for (auto _ : state) benchmark::DoNotOptimize(converter.Convert(from, to));
  state.SetItemsProcessed(state.iterations());
  av_frame_free(&decoded);
}

// swscale alone, from one frame of FFmpeg's layout into another.
void Swscale(benchmark::State& state, AVPixelFormat target) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  AVFrame* decoded = NewFrame(AV_PIX_FMT_YUV420P, width, height);
  AVFrame* out = NewFrame(target, width, height);
  SwsContext* sws =
      sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, target, kFlags, nullptr, nullptr, nullptr);
  for (auto _ : state)
    benchmark::DoNotOptimize(sws_scale(sws, decoded->data, decoded->linesize, 0, height, out->data, out->linesize));
  state.SetItemsProcessed(state.iterations());
  sws_freeContext(sws);
  av_frame_free(&out);
  av_frame_free(&decoded);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({854, 480})->Args({1366, 768})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(Converter, DecodedToBottomUpDib, Path::DecodedToDib)->Apply(Sizes);
BENCHMARK_CAPTURE(Swscale, DecodedToBgr24Frame, AV_PIX_FMT_BGR24)->Apply(Sizes);
BENCHMARK_CAPTURE(Converter, DecodedToIyuv, Path::DecodedToIyuv)->Apply(Sizes);
BENCHMARK_CAPTURE(Swscale, DecodedToYuv420Frame, AV_PIX_FMT_YUV420P)->Apply(Sizes);
BENCHMARK_CAPTURE(Converter, IyuvToBottomUpDib, Path::IyuvToDib)->Apply(Sizes);

}  // namespace
