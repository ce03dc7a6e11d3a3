// A movie read back with FFmpeg itself, a WAVE file to export with, and a coarse comparison of
// pictures: shared by the tests that export movies.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dshow/sws_picture.h"

namespace movietest {

// What FFmpeg finds in a movie: the video frames, their size and rate, the sound's length, and
// a few decoded frames (RGB, top row first).
struct MovieFacts {
  bool opened = false;
  int frames = 0;
  int width = 0, height = 0;
  double rate = 0.0;
  bool hasAudio = false;
  double audioSeconds = 0.0;
  int audioRate = 0;
  std::vector<std::vector<uint8_t>> pictures;  // frames 0, 1, 2, ...
};

inline MovieFacts ReadMovie(const std::string& path, int keepFrames) {
  MovieFacts facts;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return facts;
  facts.opened = avformat_find_stream_info(format, nullptr) >= 0;
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* decoder = nullptr;
  if (video >= 0) {
    const AVStream* st = format->streams[video];
    facts.width = st->codecpar->width;
    facts.height = st->codecpar->height;
    facts.rate = av_q2d(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, st->codecpar);
    if (avcodec_open2(decoder, codec, nullptr) < 0) avcodec_free_context(&decoder);
  }
  if (audio >= 0) {
    facts.hasAudio = true;
    facts.audioRate = format->streams[audio]->codecpar->sample_rate;
  }
  int64_t audioSamples = 0;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto keep = [&](AVFrame* f) {
    if (static_cast<int>(facts.pictures.size()) >= keepFrames) return;
    std::vector<uint8_t> rgb(static_cast<std::size_t>(f->width) * f->height * 3);
    dshow::SwsConverter(SWS_BILINEAR)
        .Convert(dshow::SwsPicture::Frame(f), dshow::SwsPicture::Planar(rgb.data(), AV_PIX_FMT_RGB24, f->width, f->height));
    facts.pictures.push_back(std::move(rgb));
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video) {
      ++facts.frames;
      if (decoder && avcodec_send_packet(decoder, packet) >= 0)
        while (avcodec_receive_frame(decoder, frame) >= 0) keep(frame);
    } else if (packet->stream_index == audio) {
      const AVCodecParameters* par = format->streams[audio]->codecpar;
      const int bytesPerSample = std::max(1, av_get_bits_per_sample(par->codec_id) / 8) * par->ch_layout.nb_channels;
      audioSamples += packet->size / std::max(1, bytesPerSample);
    }
    av_packet_unref(packet);
  }
  if (facts.audioRate) facts.audioSeconds = static_cast<double>(audioSamples) / facts.audioRate;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return facts;
}

// Whether a movie exported at fps holds a take of length hundredths, as the export writes it:
// one frame every 1/fps from 0 through the take's end. The take stores its end truncated to a
// hundredth, so a frame time within the hundredth after length may be in the movie or not.
inline ::testing::AssertionResult HoldsTheTake(const MovieFacts& movie, int length, int fps) {
  const int least = length * fps / 100 + 1, most = (length + 1) * fps / 100 + 1;
  if (movie.frames >= least && movie.frames <= most) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << movie.frames << " frames for a take of " << length << " hundredths at " << fps << " a second, not "
          << least;
  if (most != least) failure << " or " << most;
  return failure;
}

// 44.1 kHz mono 16-bit: a sine that swells and fades every half second.
inline void WriteWave(const std::filesystem::path& path, double seconds) {
  const uint32_t rate = 44100, samples = static_cast<uint32_t>(seconds * rate);
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4); u32(36 + samples * 2); out.write("WAVEfmt ", 8);
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  out.write("data", 4); u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double swell = 0.5 + 0.5 * std::sin(t * 4 * M_PI);
    u16(static_cast<uint16_t>(static_cast<int16_t>(26000 * swell * std::sin(t * 2 * M_PI * 220))));
  }
}

// Mean colour of a block grid of an RGB picture, for comparing pictures of different sizes.
inline std::vector<double> BlockMeans(const uint8_t* rgb, int width, int height, int pitch, bool bgr, int blocks) {
  std::vector<double> means(static_cast<std::size_t>(blocks) * blocks * 3, 0.0);
  for (int by = 0; by < blocks; ++by)
    for (int bx = 0; bx < blocks; ++bx) {
      double sum[3] = {0, 0, 0};
      int n = 0;
      for (int y = by * height / blocks; y < (by + 1) * height / blocks; ++y)
        for (int x = bx * width / blocks; x < (bx + 1) * width / blocks; ++x, ++n)
          for (int c = 0; c < 3; ++c) sum[c] += rgb[static_cast<std::size_t>(y) * pitch + x * (bgr ? 4 : 3) + (bgr ? 2 - c : c)];
      for (int c = 0; c < 3; ++c) means[(static_cast<std::size_t>(by) * blocks + bx) * 3 + c] = n ? sum[c] / n : 0.0;
    }
  return means;
}

inline double MeanDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
  return sum / a.size();
}

}  // namespace movietest
