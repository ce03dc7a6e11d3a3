// Test clips made with FFmpeg's own encoders, and WAVE files written by hand.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace testclip {

struct Rgb {
  uint8_t r, g, b;
};

// The picture of frame f: the top half red, the bottom half blue, and the frame number in the
// green of the whole picture (8 steps a frame), so that order, orientation and frame are seen.
inline Rgb PatternPixel(int frame, int x, int y, int width, int height) {
  (void)x;
  (void)width;
  const uint8_t g = static_cast<uint8_t>((frame * 8) % 256);
  return y < height / 2 ? Rgb{200, g, 0} : Rgb{0, g, 200};
}

// The number picture: eight vertical bars of 8 pixels, bar i white when bit i of the frame
// number is set, so that lossy codecs keep the number (whole flat 8 x 8 blocks) up to 255.
inline Rgb NumberPixel(int frame, int x) {
  const bool set = x / 8 < 8 && ((frame >> (x / 8)) & 1);
  const uint8_t v = set ? 235 : 16;
  return {v, v, v};
}

struct ClipSpec {
  int width = 64;
  int height = 48;
  int frames = 30;
  int fps = 30;
  // "rawvideo" (BGR24), "mjpeg", "ffv1", "mpeg4", "mpeg1video", "mpeg2video", "libx264"
  std::string codec = "rawvideo";
  int gop = 1;                     // frames from one key frame to the next
  int bframes = 0;                 // B-frames between references
  bool numbered = false;           // the number picture in place of the colour pattern
  bool closedGop = false;          // every group of pictures decodable on its own (MPEG encoders)
};

// A container (by file extension) and codec with its group of pictures, named for reports.
struct ClipKind {
  const char* name;
  const char* ext;
  const char* codec;
  int gop;
  int bframes;
};

// True when this libavcodec has the encoder (H.264 depends on the build).
inline bool HaveEncoder(const std::string& name) { return avcodec_find_encoder_by_name(name.c_str()) != nullptr; }

// Writes the clip; false on any failure.
inline bool MakeClip(const std::string& path, const ClipSpec& spec) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* fmt = nullptr;
  if (avformat_alloc_output_context2(&fmt, nullptr, nullptr, path.c_str()) < 0 || !fmt) return false;
  const AVCodec* codec = avcodec_find_encoder_by_name(spec.codec.c_str());
  bool ok = codec != nullptr;
  AVCodecContext* enc = ok ? avcodec_alloc_context3(codec) : nullptr;
  AVStream* st = ok ? avformat_new_stream(fmt, nullptr) : nullptr;
  const bool yuv = spec.codec == "mpeg4" || spec.codec == "mpeg1video" || spec.codec == "mpeg2video" ||
                   spec.codec == "libx264";
  AVPixelFormat pixfmt = spec.codec == "rawvideo" ? AV_PIX_FMT_BGR24
                         : spec.codec == "mjpeg"  ? AV_PIX_FMT_YUVJ420P
                         : yuv                    ? AV_PIX_FMT_YUV420P
                                                  : AV_PIX_FMT_BGR0;
  if (ok) {
    enc->width = spec.width;
    enc->height = spec.height;
    enc->time_base = AVRational{1, spec.fps};
    enc->framerate = AVRational{spec.fps, 1};
    enc->pix_fmt = pixfmt;
    enc->gop_size = spec.gop;
    enc->max_b_frames = spec.bframes;
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (spec.closedGop) {
      enc->flags |= AV_CODEC_FLAG_CLOSED_GOP;
      av_opt_set(enc->priv_data, "sc_threshold", "1000000000", 0);  // the encoder requires it then
    }
    if (spec.codec == "libx264") {
      // Key frames only where the group of pictures says, not at the picture's changes.
      av_opt_set(enc->priv_data, "preset", "veryfast", 0);
      av_opt_set(enc->priv_data, "x264-params", "scenecut=0", 0);
      av_opt_set(enc->priv_data, "crf", "12", 0);
    }
    if (spec.codec == "mjpeg" || spec.codec == "mpeg4" || spec.codec == "mpeg1video" || spec.codec == "mpeg2video") {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      enc->global_quality = FF_QP2LAMBDA * 2;
      if (spec.codec == "mjpeg") enc->color_range = AVCOL_RANGE_JPEG;
    }
    ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, enc) >= 0;
    st->time_base = enc->time_base;
  }
  ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(fmt, nullptr) >= 0;
  AVFrame* frame = av_frame_alloc();
  AVFrame* rgb = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  SwsContext* sws = nullptr;
  if (ok) {
    frame->format = pixfmt;
    frame->width = spec.width;
    frame->height = spec.height;
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = spec.width;
    rgb->height = spec.height;
    ok = av_frame_get_buffer(frame, 0) >= 0 && av_frame_get_buffer(rgb, 0) >= 0;
    sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height, pixfmt, SWS_POINT, nullptr,
                         nullptr, nullptr);
    ok = ok && sws;
  }
  auto drain = [&]() {
    while (avcodec_receive_packet(enc, pkt) == 0) {
      if (pkt->duration <= 0) pkt->duration = 1;  // else the last frame falls outside the track
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (av_interleaved_write_frame(fmt, pkt) < 0) ok = false;
    }
  };
  for (int f = 0; ok && f < spec.frames; ++f) {
    av_frame_make_writable(rgb);
    av_frame_make_writable(frame);
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x) {
        const Rgb p = spec.numbered ? NumberPixel(f, x) : PatternPixel(f, x, y, spec.width, spec.height);
        uint8_t* d = rgb->data[0] + y * rgb->linesize[0] + x * 3;
        d[0] = p.r;
        d[1] = p.g;
        d[2] = p.b;
      }
    sws_scale(sws, rgb->data, rgb->linesize, 0, spec.height, frame->data, frame->linesize);
    frame->pts = f;
    ok = avcodec_send_frame(enc, frame) >= 0;
    drain();
  }
  if (enc) {
    avcodec_send_frame(enc, nullptr);
    drain();
  }
  if (ok) ok = av_write_trailer(fmt) >= 0;
  sws_freeContext(sws);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  av_frame_free(&rgb);
  avcodec_free_context(&enc);
  if (fmt->pb) avio_closep(&fmt->pb);
  avformat_free_context(fmt);
  return ok;
}

// A 16-bit PCM WAVE file of a 440 Hz tone.
inline bool MakeWave(const std::string& path, double seconds, int rate = 44100, int channels = 2) {
  const auto samples = static_cast<uint32_t>(seconds * rate);
  const uint32_t dataBytes = samples * channels * 2;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  std::vector<int16_t> block(static_cast<std::size_t>(channels));
  for (uint32_t i = 0; i < samples; ++i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    for (int c = 0; c < channels; ++c) block[static_cast<std::size_t>(c)] = v;
    std::fwrite(block.data(), 2, block.size(), f);
  }
  return std::fclose(f) == 0;
}

// A fresh folder for one test's files.
inline std::filesystem::path TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("velmora_media_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace testclip
