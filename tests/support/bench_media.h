// Media for the benchmarks that load them into the running program: still pictures made once
// through FFmpeg's encoders into a folder the benchmarks share, and media set files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "MediaSet.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "mfc/carchive.h"
#include "mfc/cfile.h"
#include "velmEngineDoor.h"
#include "velmPictureWidget.h"
#include "velmScreenView.h"

namespace benchmedia {

// Made once and kept between runs: the large pictures and the long movie take a while.
inline const std::filesystem::path kMediaFolder = "/tmp/velmora_bench_media";

// A picture with detail everywhere, as a photograph has: gradients under a fine pattern and
// noise.
inline void PictureAt(int x, int y, int width, int height, uint8_t rgb[3]) {
  const unsigned noise = (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 27;
  rgb[0] = static_cast<uint8_t>(x * 255 / width ^ (y & 31));
  rgb[1] = static_cast<uint8_t>(y * 255 / height + noise);
  rgb[2] = static_cast<uint8_t>(((x / 7) ^ (y / 5)) & 0xFF);
}

// One still picture through FFmpeg's encoder ("mjpeg" or "png"): its one packet is the file.
// Kept where it is already made.
inline bool WritePicture(const std::filesystem::path& path, const char* encoder, int width, int height) {
  if (std::filesystem::exists(path)) return true;
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!codec) return false;
  const bool jpeg = std::string(encoder) == "mjpeg";
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->width = width;
  enc->height = height;
  enc->time_base = AVRational{1, 25};
  enc->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_RGB24;
  if (jpeg) {
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = FF_QP2LAMBDA * 3;
    enc->color_range = AVCOL_RANGE_JPEG;
  }
  bool ok = avcodec_open2(enc, codec, nullptr) >= 0;
  AVFrame* frame = av_frame_alloc();
  AVFrame* rgb = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  SwsContext* sws = nullptr;
  if (ok) {
    frame->format = enc->pix_fmt;
    frame->width = rgb->width = width;
    frame->height = rgb->height = height;
    rgb->format = AV_PIX_FMT_RGB24;
    ok = av_frame_get_buffer(frame, 0) >= 0 && av_frame_get_buffer(rgb, 0) >= 0;
  }
  if (ok) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) PictureAt(x, y, width, height, rgb->data[0] + y * rgb->linesize[0] + x * 3);
    sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, enc->pix_fmt, SWS_POINT, nullptr, nullptr,
                         nullptr);
    ok = sws && sws_scale(sws, rgb->data, rgb->linesize, 0, height, frame->data, frame->linesize) == height;
  }
  ok = ok && avcodec_send_frame(enc, frame) >= 0 && avcodec_send_frame(enc, nullptr) >= 0 &&
       avcodec_receive_packet(enc, packet) >= 0;
  if (ok) {
    const std::filesystem::path part = path.string() + ".part";
    std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(packet->data), packet->size);
    std::filesystem::rename(part, path);
  }
  sws_freeContext(sws);
  av_packet_free(&packet);
  av_frame_free(&rgb);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  return ok;
}

// Whether the started program has shown its first pictures: every layer starts hidden, so the
// output rests on its still picture until one is shown.
inline bool ShowsPictures(velmScreenView& view) {
  return view.GetOutputWindow() &&
         view.GetOutputWindow()->GetPictureCount() + static_cast<int>(view.GetKeptFrameCount()) >= 3;
}

// The sample movie's layer alone on the output, under the blur mixer: frames are drawn all along.
inline void ShowTheMovieAlone(velmScreenView& view) {
  CQelRenderEngine* engine = view.GetEngine();
  velmEngineDoor::Hold hold(view.GetEngineDoor(), "the movie alone on the output");
  engine->AllHide(0);
  engine->QueryMixer("SoftBlur")->Show(0, true);
  engine->QueryRender("Movie")->Show(0, true);
}

// The set stored as a media set file, as the program stores one.
inline bool WriteMediaSet(MediaSet& set, const std::string& path) {
  CFile file;
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
  CArchive ar(&file, CArchive::store);
  const bool stored = set.Serialize(ar);
  ar.Close();
  return stored;
}

}  // namespace benchmedia
