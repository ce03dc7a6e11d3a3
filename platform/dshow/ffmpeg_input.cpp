#include "dshow/ffmpeg_input.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "dshow/filters.h"
#include "dshow/streams.h"
#include "dsound/mmsystem.h"

namespace dshow {

namespace {

constexpr AVRational kRefTimeBase{1, 10000000};
// Frames larger than this are refused rather than allocated: sizes come from the file.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

}  // namespace

void InitFFmpeg() {
  static std::once_flag once;
  std::call_once(once, [] {
    avdevice_register_all();
    av_log_set_level(AV_LOG_ERROR);
  });
}

namespace {

LONG Rgb24Stride(int width) { return static_cast<LONG>((width * 3 + 3) & ~3); }

}  // namespace

CFFmpegInput::~CFFmpegInput() {
  sws_freeContext(m_sws);
  swr_free(&m_swr);
  avcodec_free_context(&m_vdec);
  avcodec_free_context(&m_adec);
  av_frame_free(&m_frame);
  av_packet_free(&m_packet);
  if (m_fmt) avformat_close_input(&m_fmt);
}

int CFFmpegInput::InterruptCallback(void* opaque) {
  auto* self = static_cast<CFFmpegInput*>(opaque);
  return self->m_interrupt && self->m_interrupt->load() ? 1 : 0;
}

HRESULT CFFmpegInput::OpenFile(const std::string& path, std::unique_ptr<CFFmpegInput>* out) {
  InitFFmpeg();
  out->reset();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return HRESULT_FROM_WIN32_FILE_NOT_FOUND;
  std::unique_ptr<CFFmpegInput> input(new CFFmpegInput);
  input->m_fmt = avformat_alloc_context();
  if (!input->m_fmt) return E_OUTOFMEMORY;
  input->m_fmt->interrupt_callback = {&CFFmpegInput::InterruptCallback, input.get()};
  if (avformat_open_input(&input->m_fmt, path.c_str(), nullptr, nullptr) < 0) {
    input->m_fmt = nullptr;  // freed by the failed open
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  const HRESULT hr = input->Setup();
  if (FAILED(hr)) return hr;
  *out = std::move(input);
  return S_OK;
}

HRESULT CFFmpegInput::OpenDevice(const std::string& format, const std::string& url, std::unique_ptr<CFFmpegInput>* out) {
  InitFFmpeg();
  out->reset();
  const AVInputFormat* ifmt = av_find_input_format(format.c_str());
  if (!ifmt) return VFW_E_NOT_FOUND;
  std::unique_ptr<CFFmpegInput> input(new CFFmpegInput);
  input->m_live = true;
  input->m_fmt = avformat_alloc_context();
  if (!input->m_fmt) return E_OUTOFMEMORY;
  input->m_fmt->interrupt_callback = {&CFFmpegInput::InterruptCallback, input.get()};
  if (avformat_open_input(&input->m_fmt, url.c_str(), ifmt, nullptr) < 0) {
    input->m_fmt = nullptr;
    return VFW_E_NOT_FOUND;
  }
  const HRESULT hr = input->Setup();
  if (FAILED(hr)) return hr;
  if (!input->HasVideo()) return VFW_E_NOT_FOUND;
  *out = std::move(input);
  return S_OK;
}

bool CFFmpegInput::OpenDecoder(int index, AVCodecContext** ctx) {
  AVStream* st = m_fmt->streams[index];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return false;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return false;
  if (avcodec_parameters_to_context(c, st->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return false;
  }
  *ctx = c;
  return true;
}

HRESULT CFFmpegInput::Setup() {
  if (avformat_find_stream_info(m_fmt, nullptr) < 0) return VFW_E_UNKNOWN_FILE_TYPE;
  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
  if (!m_frame || !m_packet) return E_OUTOFMEMORY;

  const int v = av_find_best_stream(m_fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (v >= 0) {
    AVCodecParameters* par = m_fmt->streams[v]->codecpar;
    const bool sane = par->width > 0 && par->height > 0 && par->width <= kMaxSide && par->height <= kMaxSide &&
                      static_cast<long long>(par->width) * par->height <= kMaxPixels;
    if (sane && OpenDecoder(v, &m_vdec)) {
      m_videoIndex = v;
      m_width = par->width;
      m_height = par->height;
      m_videoTag = par->codec_tag;
      const AVPixelFormat pf = m_vdec->pix_fmt;
      m_layout = ((pf == AV_PIX_FMT_YUV420P || pf == AV_PIX_FMT_YUVJ420P) && m_width % 2 == 0 && m_height % 2 == 0)
                     ? VideoLayout::Iyuv
                     : VideoLayout::Rgb24;
      AVStream* st = m_fmt->streams[v];
      AVRational fr = st->avg_frame_rate;
      if (fr.num <= 0 || fr.den <= 0) fr = st->r_frame_rate;
      if (fr.num <= 0 || fr.den <= 0 || av_q2d(fr) > 1000.0) fr = AVRational{30, 1};
      m_frNum = fr.num;
      m_frDen = fr.den;
      m_timePerFrame = av_rescale(10000000LL, fr.den, fr.num);
      if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        m_duration = av_rescale_q(st->duration, st->time_base, kRefTimeBase);
      else if (m_fmt->duration != AV_NOPTS_VALUE && m_fmt->duration > 0)
        m_duration = av_rescale(m_fmt->duration, 10000000LL, AV_TIME_BASE);
      if (st->nb_frames > 0)
        m_frameCount = st->nb_frames;
      else if (m_duration > 0)
        m_frameCount = TimeToFrame(m_duration);
      if (m_frameCount > 0 && m_duration <= 0) m_duration = FrameToTime(m_frameCount);
    }
  }
  const int a = av_find_best_stream(m_fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (a >= 0 && !m_live) {
    AVCodecParameters* par = m_fmt->streams[a]->codecpar;
    if (par->sample_rate > 0 && par->sample_rate <= 384000 && OpenDecoder(a, &m_adec)) {
      m_audioIndex = a;
      m_sampleRate = par->sample_rate;
      m_channels = std::clamp(par->ch_layout.nb_channels, 1, 2);
      AVStream* ast = m_fmt->streams[a];
      if (ast->duration != AV_NOPTS_VALUE && ast->duration > 0)
        m_audioSamples = av_rescale_q(ast->duration, ast->time_base, AVRational{1, m_sampleRate});
      else if (m_fmt->duration != AV_NOPTS_VALUE && m_fmt->duration > 0)
        m_audioSamples = av_rescale(m_fmt->duration, m_sampleRate, AV_TIME_BASE);
      if (m_videoIndex < 0) {
        AVStream* st = m_fmt->streams[a];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
          m_duration = av_rescale_q(st->duration, st->time_base, kRefTimeBase);
        else if (m_fmt->duration != AV_NOPTS_VALUE && m_fmt->duration > 0)
          m_duration = av_rescale(m_fmt->duration, 10000000LL, AV_TIME_BASE);
      }
    }
  }
  if (m_videoIndex < 0 && m_audioIndex < 0) return VFW_E_UNKNOWN_FILE_TYPE;
  return S_OK;
}

LONG CFFmpegInput::FrameBytes() const {
  if (m_layout == VideoLayout::Iyuv) return static_cast<LONG>(m_width * m_height * 3 / 2);
  return Rgb24Stride(m_width) * m_height;
}

REFERENCE_TIME CFFmpegInput::FrameToTime(LONGLONG frame) const { return av_rescale(frame, 10000000LL * m_frDen, m_frNum); }

LONGLONG CFFmpegInput::TimeToFrame(REFERENCE_TIME time) const { return av_rescale(time, m_frNum, 10000000LL * m_frDen); }

void CFFmpegInput::FillVideoType(CMediaType* type) const {
  const bool iyuv = m_layout == VideoLayout::Iyuv;
  MakeVideoType(type, iyuv ? MEDIASUBTYPE_IYUV : MEDIASUBTYPE_RGB24, m_width, m_height, iyuv ? 12 : 24,
                iyuv ? MEDIASUBTYPE_IYUV.Data1 : BI_RGB, static_cast<DWORD>(FrameBytes()), m_timePerFrame);
}

void CFFmpegInput::FillAudioType(CMediaType* type) const {
  type->Clear();
  type->SetType(&MEDIATYPE_Audio);
  type->SetSubtype(&MEDIASUBTYPE_PCM);
  type->SetFormatType(&FORMAT_WaveFormatEx);
  type->SetSampleSize(static_cast<ULONG>(m_channels * 2));
  auto* wfx = reinterpret_cast<WAVEFORMATEX*>(type->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
  wfx->wFormatTag = WAVE_FORMAT_PCM;
  wfx->nChannels = static_cast<WORD>(m_channels);
  wfx->nSamplesPerSec = static_cast<DWORD>(m_sampleRate);
  wfx->nBlockAlign = static_cast<WORD>(m_channels * 2);
  wfx->nAvgBytesPerSec = wfx->nSamplesPerSec * wfx->nBlockAlign;
  wfx->wBitsPerSample = 16;
  wfx->cbSize = 0;
}

bool CFFmpegInput::SeekTo(REFERENCE_TIME time, bool videoOnly) {
  if (m_live) return false;
  m_replay = false;
  if (videoOnly && m_lastVideoValid && !m_eof) {
    const REFERENCE_TIME half = m_timePerFrame / 2;
    if (m_lastVideoTime - half <= time && time < m_lastVideoTime + half) {
      m_replay = true;
      return true;
    }
    if (m_lastVideoTime + half <= time && time - m_lastVideoTime <= UNITS) return true;
  }
  m_lastVideoValid = false;
  const int index = m_videoIndex >= 0 ? m_videoIndex : m_audioIndex;
  AVStream* st = m_fmt->streams[index];
  int64_t ts = av_rescale_q(std::max<REFERENCE_TIME>(time, 0), kRefTimeBase, st->time_base);
  if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
  int r = av_seek_frame(m_fmt, index, ts, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = avformat_seek_file(m_fmt, index, INT64_MIN, ts, ts, 0);
  if (m_vdec) avcodec_flush_buffers(m_vdec);
  if (m_adec) avcodec_flush_buffers(m_adec);
  m_eof = false;
  m_videoDrained = m_audioDrained = false;
  return r >= 0;
}

int CFFmpegInput::NextFrame(bool wantVideo, bool wantAudio, Kind* kind) {
  *kind = Kind::None;
  wantVideo = wantVideo && m_vdec;
  wantAudio = wantAudio && m_adec;
  if (!wantVideo && !wantAudio) return 0;
  if (m_replay) {
    m_replay = false;
    if (wantVideo && m_lastVideoValid) {
      m_frameTime = m_lastVideoTime;
      *kind = Kind::Video;
      return 1;
    }
  }
  for (;;) {
    if (wantVideo && !m_videoDrained) {
      m_lastVideoValid = false;  // receiving empties m_frame first
      const int r = avcodec_receive_frame(m_vdec, m_frame);
      if (r == 0) {
        AVStream* st = m_fmt->streams[m_videoIndex];
        int64_t ts = m_frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) {
          m_frameTime += m_timePerFrame;
        } else {
          if (st->start_time != AV_NOPTS_VALUE && !m_live) ts -= st->start_time;
          m_frameTime = av_rescale_q(ts, st->time_base, kRefTimeBase);
        }
        m_lastVideoValid = true;
        m_lastVideoTime = m_frameTime;
        *kind = Kind::Video;
        return 1;
      }
      if (r == AVERROR_EOF || (m_eof && r == AVERROR(EAGAIN))) m_videoDrained = true;
    }
    if (wantAudio && !m_audioDrained) {
      m_lastVideoValid = false;
      const int r = avcodec_receive_frame(m_adec, m_frame);
      if (r == 0) {
        AVStream* st = m_fmt->streams[m_audioIndex];
        int64_t ts = m_frame->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE) {
          if (st->start_time != AV_NOPTS_VALUE) ts -= st->start_time;
          m_frameTime = av_rescale_q(ts, st->time_base, kRefTimeBase);
        }
        *kind = Kind::Audio;
        return 1;
      }
      if (r == AVERROR_EOF || (m_eof && r == AVERROR(EAGAIN))) m_audioDrained = true;
    }
    if (m_eof) {
      if ((!wantVideo || m_videoDrained) && (!wantAudio || m_audioDrained)) return 0;
      continue;
    }
    const int r = av_read_frame(m_fmt, m_packet);
    if (r == AVERROR(EAGAIN)) {
      if (m_interrupt && m_interrupt->load()) return AVERROR_EXIT;
      av_usleep(1000);
      continue;
    }
    if (r < 0) {
      if (r == AVERROR_EXIT) return r;
      m_eof = true;
      if (m_vdec) avcodec_send_packet(m_vdec, nullptr);
      if (m_adec) avcodec_send_packet(m_adec, nullptr);
      continue;
    }
    if (m_packet->stream_index == m_videoIndex && wantVideo) {
      avcodec_send_packet(m_vdec, m_packet);
    } else if (m_packet->stream_index == m_audioIndex && wantAudio) {
      avcodec_send_packet(m_adec, m_packet);
    }
    av_packet_unref(m_packet);
  }
}

LONG CFFmpegInput::Rgb24FrameBytes() const { return Rgb24Stride(m_width) * m_height; }

bool CFFmpegInput::CopyVideo(BYTE* dst, VideoLayout layout) {
  if (!m_frame->data[0] || m_frame->width <= 0 || m_frame->height <= 0) return false;
  uint8_t* planes[4] = {};
  int lines[4] = {};
  AVPixelFormat target;
  if (layout == VideoLayout::Iyuv) {
    target = AV_PIX_FMT_YUV420P;
    av_image_fill_arrays(planes, lines, dst, target, m_width, m_height, 1);
  } else {
    target = AV_PIX_FMT_BGR24;
    const LONG stride = Rgb24Stride(m_width);
    planes[0] = dst + static_cast<std::ptrdiff_t>(m_height - 1) * stride;  // bottom-up, as DIBs are
    lines[0] = -stride;
  }
  m_sws = sws_getCachedContext(m_sws, m_frame->width, m_frame->height, static_cast<AVPixelFormat>(m_frame->format),
                               m_width, m_height, target, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!m_sws) return false;
  sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, lines);
  return true;
}

bool CFFmpegInput::CopyAudio(std::vector<BYTE>* pcm) {
  const AVFrame* f = m_frame;
  if (f->nb_samples <= 0) {
    pcm->clear();
    return true;
  }
  const unsigned long long layoutKey =
      f->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? f->ch_layout.u.mask : static_cast<unsigned long long>(f->ch_layout.nb_channels);
  if (!m_swr || m_swrInRate != f->sample_rate || m_swrInFormat != f->format || m_swrInLayout != layoutKey) {
    swr_free(&m_swr);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, m_channels);
    AVChannelLayout inLayout;
    if (f->ch_layout.nb_channels > 0) av_channel_layout_copy(&inLayout, &f->ch_layout);
    else av_channel_layout_default(&inLayout, 1);
    const int r = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, m_sampleRate, &inLayout,
                                      static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (r < 0 || swr_init(m_swr) < 0) {
      swr_free(&m_swr);
      return false;
    }
    m_swrInRate = f->sample_rate;
    m_swrInFormat = f->format;
    m_swrInLayout = layoutKey;
  }
  const int maxOut = swr_get_out_samples(m_swr, f->nb_samples);
  if (maxOut <= 0) {
    pcm->clear();
    return true;
  }
  pcm->resize(static_cast<std::size_t>(maxOut) * m_channels * 2);
  uint8_t* out[1] = {pcm->data()};
  const int got = swr_convert(m_swr, out, maxOut, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  if (got < 0) return false;
  pcm->resize(static_cast<std::size_t>(got) * m_channels * 2);
  return true;
}

}  // namespace dshow
