// links: W52DX8SHOWDLL velmora_dshow PkgConfig::BENCH_FFMPEG
// A movie frame fetched by number through the movie reader, in random order and in sequence,
// for each container a VJ plays, beside FFmpeg's own seek and decode of the same frames.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DShowMovieReader.h"
#include "clip_maker.h"
#include "dshow/sws_picture.h"

namespace {

// Every clip holds 300 frames of 320 x 240 at 30 frames a second.
constexpr int kFrames = 300;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Kind = testclip::ClipKind;

// The two numbers are passed to MakeClip as the group length and the B-frame count. TsH264OneKey's
// group of 1000 is longer than the 300-frame clip, so seeks in it must decode from the first
// frame.
const Kind kKinds[] = {
    {"AviMpeg4", ".avi", "mpeg4", 12, 0},        {"AviMjpeg", ".avi", "mjpeg", 1, 0},
    {"PsMpeg2", ".mpg", "mpeg2video", 12, 2},    {"TsMpeg2", ".ts", "mpeg2video", 12, 2},
    {"TsH264Keys", ".ts", "libx264", 12, 2},     {"TsH264OneKey", ".ts", "libx264", 1000, 0},
    {"Mp4H264", ".mp4", "libx264", 12, 2},       {"MkvH264", ".mkv", "libx264", 12, 2},
};

std::string ClipOf(const Kind& kind) {
  // A clip already in the temp folder is reused without any check, so a clip made with other
  // parameters must be deleted by hand.
  const auto path = std::filesystem::temp_directory_path() / (std::string("velmora_bench_") + kind.name + kind.ext);
  if (!std::filesystem::exists(path) &&
      !testclip::MakeClip(path.string(), {kWidth, kHeight, kFrames, 30, kind.codec, kind.gop, kind.bframes, true}))
    return {};
  return path.string();
}

// The fixed seed 7 gives every run and every benchmark the same 1024 frame numbers, which keeps
// the reader and FFmpeg comparable.
std::vector<int> RandomFrames() {
  std::vector<int> frames(1024);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pick(0, kFrames - 1);
  for (int& f : frames) f = pick(random);
  return frames;
}

void ReaderFrames(benchmark::State& state, const Kind& kind, bool random) {
  if (!testclip::HaveEncoder(kind.codec)) return state.SkipWithError("no encoder");
  const std::string path = ClipOf(kind);
  CDShowMovieReader reader;
  if (path.empty() || !reader.Init(path.c_str())) return state.SkipWithError("no movie");
  const std::vector<int> order = RandomFrames();
  std::size_t i = 0;
  for (auto _ : state) {
    // Random order cycles through the 1024 picks. Sequential order wraps from 299 back to 0.
    const int frame = random ? order[i % order.size()] : static_cast<int>(i % kFrames);
    ++i;
    benchmark::DoNotOptimize(reader.GetVideoFrame(frame));
  }
  state.SetItemsProcessed(state.iterations());
}

// FFmpeg alone: a backward seek to the frame's time, decode up to it, convert it to the same
// bottom-up RGB24 the reader hands out. Frames in sequence are decoded one after the other.
class PlainDecoder {
 public:
  explicit PlainDecoder(const std::string& path) {
    // The log level is process-wide, so it also silences FFmpeg in every later benchmark.
    av_log_set_level(AV_LOG_QUIET);  // its own seek into a stream decodes broken pictures, loudly
    if (avformat_open_input(&m_fmt, path.c_str(), nullptr, nullptr) < 0) return;
    avformat_find_stream_info(m_fmt, nullptr);
    m_index = av_find_best_stream(m_fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_index < 0) return;
    AVStream* st = m_fmt->streams[m_index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    m_dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(m_dec, st->codecpar);
    if (avcodec_open2(m_dec, codec, nullptr) < 0) return;
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    // 320 * 3 is 960 bytes, already a multiple of four, so the buffer is 960 * 240 bytes.
    m_rgb.resize(static_cast<std::size_t>((kWidth * 3 + 3) & ~3) * kHeight);
    m_ok = true;
  }
  ~PlainDecoder() {
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_dec);
    avformat_close_input(&m_fmt);
  }
  bool Ok() const { return m_ok; }

  bool Seek(int frame) {
    AVStream* st = m_fmt->streams[m_index];
    // Containers such as TS can start at a nonzero time, so the target is offset by it. Frame 45
    // in a 1/90000 base, for example, is 135000 ticks after the start.
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const int64_t target = start + av_rescale_q(frame, AVRational{1, 30}, st->time_base);
    // A backward seek lands on a key frame at or before the target. The flush drops pictures the
    // decoder still holds from before the seek.
    av_seek_frame(m_fmt, m_index, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m_dec);
    // Decoding runs forward, discarding frames until one reaches the target; a frame without a
    // timestamp is taken as it is.
    while (Next())
      if (m_frame->best_effort_timestamp == AV_NOPTS_VALUE || m_frame->best_effort_timestamp >= target) return Convert();
    return false;
  }
  // At the end of the stream this rewinds to the start and decodes again, matching the reader's
  // wrap from 299 to 0.
  bool Step() {
    if (!Next()) {
      av_seek_frame(m_fmt, m_index, 0, AVSEEK_FLAG_BACKWARD);
      avcodec_flush_buffers(m_dec);
      if (!Next()) return false;
    }
    return Convert();
  }

 private:
  // Frames the decoder already holds are returned first, and a packet is read only when there are
  // none. At end of file, a null packet drains the decoder; if nothing comes out, the flush
  // readies it for packets after the next seek.
  bool Next() {
    for (;;) {
      if (avcodec_receive_frame(m_dec, m_frame) == 0) return true;
      if (av_read_frame(m_fmt, m_packet) < 0) {
        avcodec_send_packet(m_dec, nullptr);
        const bool got = avcodec_receive_frame(m_dec, m_frame) == 0;
        if (!got) avcodec_flush_buffers(m_dec);
        return got;
      }
      // Packets from other streams are dropped, and every packet is unreferenced once it has been
      // sent.
      if (m_packet->stream_index == m_index) avcodec_send_packet(m_dec, m_packet);
      av_packet_unref(m_packet);
    }
  }
  bool Convert() {
    return m_convert.Convert(dshow::SwsPicture::Frame(m_frame),
                             dshow::SwsPicture::Dib(m_rgb.data(), AV_PIX_FMT_BGR24, kWidth, kHeight, true));
  }

  AVFormatContext* m_fmt = nullptr;
  AVCodecContext* m_dec = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  dshow::SwsConverter m_convert{SWS_BILINEAR | SWS_ACCURATE_RND};
  std::vector<uint8_t> m_rgb;
  int m_index = -1;
  bool m_ok = false;
};

void FFmpegFrames(benchmark::State& state, const Kind& kind, bool random) {
  if (!testclip::HaveEncoder(kind.codec)) return state.SkipWithError("no encoder");
  const std::string path = ClipOf(kind);
  PlainDecoder decoder(path);
  if (path.empty() || !decoder.Ok()) return state.SkipWithError("no movie");
  const std::vector<int> order = RandomFrames();
  std::size_t i = 0;
  for (auto _ : state) {
    // Only the bool result is kept from being optimised away; the real work is the conversion into
    // m_rgb.
    benchmark::DoNotOptimize(random ? decoder.Seek(order[i % order.size()]) : decoder.Step());
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}

// Opening a long movie (20 minutes at 30 frames a second): the reader takes the count and the
// rate from the container's index of every picture, an AVI's chunks or an MP4's samples.
void OpenLong(benchmark::State& state, const Kind& kind) {
  if (!testclip::HaveEncoder(kind.codec)) return state.SkipWithError("no encoder");
  // 20 minutes at 30 frames a second is 36000 frames. The 64 x 48 size keeps the file small, since
  // only opening it is timed.
  constexpr int kLongFrames = 36000;
  const auto path = std::filesystem::temp_directory_path() / (std::string("velmora_bench_long_") + kind.name + kind.ext);
  if (!std::filesystem::exists(path) &&
      !testclip::MakeClip(path.string(), {64, 48, kLongFrames, 30, kind.codec, kind.gop, kind.bframes, true}))
    return state.SkipWithError("no movie");
  for (auto _ : state) {
    CDShowMovieReader reader;
    // Each iteration builds and destroys a reader, so the time includes teardown as well as Init
    // and the frame count.
    if (!reader.Init(path.c_str()) || reader.GetVideoFrameCount() != kLongFrames) return state.SkipWithError("not read");
  }
}

// Registration runs during static initialisation, before the benchmarks are run, giving names such
// as "RandomSeek/Reader/AviMpeg4".
[[maybe_unused]] const bool kRegistered = [] {
  // These kinds differ from the table: this AviMpeg4 has 2 B-frames, not 0. Its file is named with
  // "long_", so it never clashes with the short clips.
  for (const Kind& kind : {Kind{"AviMpeg4", ".avi", "mpeg4", 12, 2}, Kind{"Mp4H264", ".mp4", "libx264", 12, 2}})
    benchmark::RegisterBenchmark(("Open/Reader/" + std::string(kind.name)).c_str(), OpenLong, kind)
        ->Unit(benchmark::kMillisecond);
  for (const Kind& kind : kKinds) {
    const std::string name = kind.name;
    // Each kind gets four benchmarks, so the eight kinds give 32, plus the two opening benchmarks.
    benchmark::RegisterBenchmark(("RandomSeek/Reader/" + name).c_str(), ReaderFrames, kind, true);
    benchmark::RegisterBenchmark(("RandomSeek/FFmpeg/" + name).c_str(), FFmpegFrames, kind, true);
    benchmark::RegisterBenchmark(("Sequential/Reader/" + name).c_str(), ReaderFrames, kind, false);
    benchmark::RegisterBenchmark(("Sequential/FFmpeg/" + name).c_str(), FFmpegFrames, kind, false);
  }
  return true;
}();

}  // namespace
