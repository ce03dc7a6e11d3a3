// links: W52DX8SHOWDLL velmora_dshow velmora_dib PkgConfig::BENCH_FFMPEG
// Movie export at 640 x 480: the program's frame step after the grab (the square picture
// stretched into the movie's size with halftone averaging, then written through the AVI writer
// with its default compressor) beside FFmpeg encoding the same frames with the same codec into
// an AVI file. Items per second are frames per second.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "DIBSurface.h"
#include "DShowMakeMovieByVFW32.h"
#include "dshow/sws_picture.h"
#include "win/gdi/gdi.h"

namespace {

// Each export step stretches a 512 x 512 square into a 640 x 480 frame, so the timed work includes
// both scaling and writing.
constexpr int kWidth = 640, kHeight = 480, kSquare = 512;

std::vector<BYTE> Pattern(int width, int height) {
  // Rows are padded up to a multiple of four bytes, as DIB rows are: a width of 5 gives 15 bytes,
  // rounded up to 16. At 640 the 1920 bytes need no padding. The inner loop writes only width * 3
  // bytes per row, so any padding stays zero.
  const int row = (width * 3 + 3) & ~3;
  std::vector<BYTE> pixels(static_cast<std::size_t>(row) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) pixels[static_cast<std::size_t>(y) * row + x] = static_cast<BYTE>((x ^ y) + x / 3);
  return pixels;
}

// The surface points into the vector without owning it, so the vector must outlive the surface and
// must not be resized while the surface is in use.
DIBSurface Surface(std::vector<BYTE>& pixels, int width, int height) {
  DIBSurface s;
  s.bits = pixels.data();
  s.width = width;
  s.height = height;
  s.pitch = (width * 3 + 3) & ~3;
  s.bitCount = 24;
  return s;
}

void BM_ExportFrameStep(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "velmora_bench_movie_export.avi";
  CDShowMakeMovieByVFW32 writer;
  writer.SetFramePerSec(30);
  if (!writer.CreateFileA(path.string().c_str(), kWidth, kHeight, nullptr)) {
    state.SkipWithError("cannot write the movie");
    return;
  }
  std::vector<BYTE> square = Pattern(kSquare, kSquare);
  std::vector<BYTE> frame = Pattern(kWidth, kHeight);
  const DIBSurface from = Surface(square, kSquare, kSquare);
  DIBSurface to = Surface(frame, kWidth, kHeight);
  // Only the destination carries the halftone mode, and that is what makes the stretch below
  // average the source pixels.
  to.stretchMode = HALFTONE;
  for (auto _ : state) {
    // The whole square is stretched onto the whole frame on every iteration, and the same frame
    // buffer is then handed to the writer.
    DIBStretchBlt(to, 0, 0, kWidth, kHeight, from, 0, 0, kSquare, kSquare, SRCCOPY);
    // A nonzero result from WriteStream counts as a failed write and ends the loop; the iterations
    // run so far are still reported.
    if (writer.WriteStream(reinterpret_cast<DWORD*>(frame.data())) != 0) {
      state.SkipWithError("write failed");
      break;
    }
  }
  // The writer is closed before the file is removed, so the movie is finished and released first.
  writer.Close();
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove(path);
}
BENCHMARK(BM_ExportFrameStep)->Unit(benchmark::kMillisecond);

// FFmpeg alone: the same bottom-up BGR frames converted and encoded with MJPEG into an AVI file.
void BM_FFmpegEncodeSameFrames(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "velmora_bench_ffmpeg.avi";
  AVFormatContext* format = nullptr;
  // If this call fails, format stays null, and the check below catches that together with a
  // missing encoder.
  avformat_alloc_output_context2(&format, nullptr, "avi", path.string().c_str());
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!format || !codec) {
    state.SkipWithError("no MJPEG encoder");
    return;
  }
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = kWidth;
  encoder->height = kHeight;
  // MJPEG takes full-range planar YUV here, so every iteration converts the BGR pattern into it
  // before encoding.
  encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
  encoder->time_base = AVRational{1, 30};
  // If either open fails, the encoder and the format context are freed; the stream belongs to the
  // format context and goes with it.
  if (avcodec_open2(encoder, codec, nullptr) < 0 || avio_open(&format->pb, path.string().c_str(), AVIO_FLAG_WRITE) < 0) {
    state.SkipWithError("cannot open the encoder or the file");
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    return;
  }
  // The stream parameters are copied after the encoder is opened, so they carry what the open
  // filled in.
  avcodec_parameters_from_context(stream->codecpar, encoder);
  stream->time_base = encoder->time_base;
  if (avformat_write_header(format, nullptr) < 0) state.SkipWithError("cannot write the header");
  dshow::SwsConverter convert(SWS_BILINEAR);
  AVFrame* picture = av_frame_alloc();
  picture->format = encoder->pix_fmt;
  picture->width = kWidth;
  picture->height = kHeight;
  // Planes are allocated for the format, width and height set above; an alignment of 0 lets the
  // library choose.
  av_frame_get_buffer(picture, 0);
  AVPacket* packet = av_packet_alloc();
  std::vector<BYTE> frame = Pattern(kWidth, kHeight);
  // The true flag marks the source as bottom-up, matching the frames the AVI writer is given in
  // the other benchmark.
  const dshow::SwsPicture source = dshow::SwsPicture::Dib(frame.data(), AV_PIX_FMT_BGR24, kWidth, kHeight, true);
  int64_t pts = 0;
  for (auto _ : state) {
    // The encoder may still hold a reference to the previous picture's buffer, so the frame is
    // made writable before it is overwritten.
    av_frame_make_writable(picture);
    convert.Convert(source, dshow::SwsPicture::Frame(picture));
    // Timestamps count frames in the 1/30 time base, so frame 90 falls at 3 seconds.
    picture->pts = pts++;
    avcodec_send_frame(encoder, picture);
    // All packets that are ready are drained; a send may yield none, one or several.
    while (avcodec_receive_packet(encoder, packet) >= 0) {
      // Packet times are moved from the encoder's 1/30 base to the stream's base, which the AVI
      // muxer may have changed when it wrote the header.
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(format, packet);
    }
  }
  // The trailer is written before the output is closed, and the packet, frame and contexts are
  // freed after that.
  av_write_trailer(format);
  avio_closep(&format->pb);
  av_packet_free(&packet);
  av_frame_free(&picture);
  avcodec_free_context(&encoder);
  avformat_free_context(format);
  state.SetItemsProcessed(state.iterations());
  std::filesystem::remove(path);
}
BENCHMARK(BM_FFmpegEncodeSameFrames)->Unit(benchmark::kMillisecond);

}  // namespace
