#include "dshow/ffmpeg_input.h"
#include "dshow/dshow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "dshow/file_io.h"
#include "dshow/filters.h"
#include "dshow/streams.h"
#include "dshow/sws_picture.h"
#include "dsound/mmsystem.h"
#include "win/workstop.h"

namespace dshow {

namespace {

constexpr AVRational kRefTimeBase{1, 10000000};
// Frames larger than this are refused rather than allocated: sizes come from the file.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// The demuxers a file may be read with: the containers a movie comes in, the sound files a graph
// renders, and raw video streams. Every other one is refused before it opens anything, since
// several read files beside the named one (another movie's parts, or a fifo that never
// answers) or addresses named inside it: a file is read alone.
constexpr const char* kReadFormats =
    "avi,mpeg,mpegts,mpegtsraw,mov,mp4,matroska,webm,mpegvideo,m4v,h264,hevc,yuv4mpegpipe,wav,mp3";
// Playlists and lists among the refused kinds, named in the reason.
constexpr const char* kListFormats =
    "hls,applehttp,concat,dash,imf,sdp,rtsp,rtp,sap,webm_dash_manifest,avisynth,vapoursynth";
// Containers whose frame count in the header is missing or an estimate from the bit rate, and
// that have no index of their own to seek with.
constexpr const char* kStreamFormats = "mpeg,mpegts,mpegtsraw,mpegvideo,h264,hevc,m4v,cavsvideo";
// Audio read while a seek is checked is kept for playback, up to this many packets.
constexpr std::size_t kMaxPendingPackets = 1024;

bool InList(const char* names, const char* list) { return names && av_match_list(names, list, ',') > 0; }

// Every 188-byte packet of the file's start begins with the sync byte, two packets at least.
bool IsTransportStream(AVIOContext* pb) {
  constexpr int kPacket = 188;
  unsigned char buf[kPacket * 8];
  if (avio_seek(pb, 0, SEEK_SET) < 0) return false;
  const int got = avio_read(pb, buf, sizeof buf);
  const int packets = got > 0 ? got / kPacket : 0;
  if (packets < 2) return false;
  for (int i = 0; i < packets; ++i)
    if (buf[i * kPacket] != 0x47) return false;
  return true;
}

// The headers at the start of one MPEG-1/2 video packet, up to its first slice.
struct MpegPicture {
  bool group = false;       // a group of pictures starts here
  bool brokenLink = false;  // its leading pictures cannot be decoded even in sequence
  int type = 0;             // 1 I, 2 P, 3 B, 4 D
  int temporalRef = -1;     // the picture's place within its group, in showing order
};

// False unless the packet holds one whole-frame picture (field pictures come in pairs).
bool ReadMpegPicture(const uint8_t* d, int size, MpegPicture* out) {
  *out = MpegPicture{};
  bool picture = false;
  for (int i = 0; i + 3 < size; ++i) {
    if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) continue;
    const uint8_t code = d[i + 3];
    if (code >= 0x01 && code <= 0xAF) break;  // the first slice: the headers are over
    if (code == 0xB8 && i + 7 < size) {
      out->group = true;
      out->brokenLink = (d[i + 7] >> 5) & 1;
    } else if (code == 0x00 && i + 5 < size) {
      if (picture) return false;
      picture = true;
      out->temporalRef = (d[i + 4] << 2) | (d[i + 5] >> 6);
      out->type = (d[i + 5] >> 3) & 7;
    } else if (code == 0xB5 && picture && i + 6 < size && (d[i + 4] >> 4) == 8) {
      if ((d[i + 6] & 3) != 3) return false;  // picture coding extension: a field picture
    }
    i += 3;
  }
  return picture;
}

// The interval pictures typically follow one another at, in the times' units: the mean of the
// steps near the middle one, so that jitter evens out while pauses and repeats do not count; 0
// without two distinct times.
double TypicalInterval(std::vector<int64_t> times) {
  if (!std::is_sorted(times.begin(), times.end())) std::sort(times.begin(), times.end());
  std::vector<int64_t> steps;
  steps.reserve(times.size());
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] > times[i - 1]) steps.push_back(times[i] - times[i - 1]);
  if (steps.empty()) return 0.0;
  auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  const double median = static_cast<double>(*middle);
  double sum = 0.0;
  int count = 0;
  for (const int64_t step : steps)
    if (step >= median / 2 && step <= median * 3 / 2) {
      sum += static_cast<double>(step);
      ++count;
    }
  return sum / count;
}

// A frame rate measured from time stamps, as the rate it was recorded at when it is near one
// of the usual ones.
AVRational RateNear(double perSecond) {
  static constexpr AVRational kUsual[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {48, 1}, {50, 1},
                                          {60000, 1001}, {60, 1}, {10, 1}, {12, 1}, {15, 1}, {20, 1}, {120, 1}};
  const AVRational* best = nullptr;
  for (const AVRational& usual : kUsual)
    if (!best || std::abs(av_q2d(usual) - perSecond) < std::abs(av_q2d(*best) - perSecond)) best = &usual;
  if (std::abs(av_q2d(*best) / perSecond - 1.0) < 0.003) return *best;
  return av_d2q(perSecond, 100000);
}

// Tells a packet found again after a seek from any other.
uint64_t PacketHash(const uint8_t* d, int size) {
  uint64_t h = 1469598103934665603ULL;
  for (int i = 0; i < std::min(size, 4096); ++i) h = (h ^ d[i]) * 1099511628211ULL;
  return h;
}

}  // namespace

// An I-picture that opens a group of pictures in an MPEG-1/2 stream.
struct JumpPoint {
  int64_t pos;           // byte to seek to: a stream packet of the file that starts before the picture
  int keyNo;             // the picture is the keyNo-th key frame read from there
  int within;            // at most this many video packets read from there up to it
  int size;              // its packet, to know it when found
  uint64_t hash;
  LONGLONG shown;        // its picture number: the first picture decodable from it
  LONGLONG groupStart;   // picture number of its group's first picture (temporal reference 0)
};

// Frame count and key frame times (media time from the stream's start) of one file.
struct FrameIndex {
  LONGLONG frames = 0;
  // Stream time of the earliest picture: a stream too short for FFmpeg to find its start time
  // starts there.
  int64_t firstShown = AV_NOPTS_VALUE;
  bool sparseTimes = false;  // some pictures carry a time stamp, others not
  bool allTimed = false;     // every picture carries one
  // Where the last picture ends, in stream time; one whose packet does not say how long it
  // lasts lasts a frame of the rate FFmpeg found, as in FFmpeg's own decode.
  int64_t end = AV_NOPTS_VALUE;
  double typical = 0.0;  // the interval the pictures typically follow one another at (seconds)
  // Key frames by the time they are shown, with the time to seek to: their decoding time,
  // which comes before the showing time when pictures are reordered.
  struct Key {
    REFERENCE_TIME shown;
    REFERENCE_TIME seek;
    bool operator<(const Key& o) const { return shown < o.shown; }
  };
  std::vector<Key> keys;  // ascending
  // MPEG-1/2 streams whose pictures are counted: where decoding can start again without
  // counting from the start. Ascending; empty when the stream does not allow it.
  std::vector<JumpPoint> jumps;
};

namespace {

// The stream time the movie starts at: FFmpeg's start time, or the earliest picture's where the
// stream is too short for FFmpeg to find one.
int64_t IndexStart(const AVStream& st, const FrameIndex& index) {
  if (st.start_time != AV_NOPTS_VALUE) return st.start_time;
  return index.firstShown != AV_NOPTS_VALUE ? index.firstShown : 0;
}

// Indexes built once a file and shared by every input that opens it again (the detector and
// the graph of one grabber cache, a thumbnail reader, the movie manager's check).
class IndexCache {
 public:
  std::shared_ptr<const FrameIndex> Find(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->first == key) {
        m_entries.splice(m_entries.begin(), m_entries, it);
        return it->second;
      }
    return nullptr;
  }
  void Store(const std::string& key, std::shared_ptr<const FrameIndex> index) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.emplace_front(key, std::move(index));
    if (m_entries.size() > kMaxEntries) m_entries.pop_back();
  }

 private:
  static constexpr std::size_t kMaxEntries = 64;
  std::mutex m_lock;
  std::list<std::pair<std::string, std::shared_ptr<const FrameIndex>>> m_entries;
};

}  // namespace

// Follows the pictures of an MPEG-1/2 stream in the order they are read and numbers them as
// they are shown: the group's first number plus the temporal reference. The numbers are trusted
// only when they are the ones counting from the start gives: every packet one frame picture,
// the first shown first, and every group's references 0 to n-1 each once.
class MpegNumbering {
 public:
  // The picture number of the packet; -1 when it breaks the rules above.
  LONGLONG Next(const MpegPicture& pic) {
    if (pic.group) {
      if (!GroupWhole()) return -1;
      m_groupStart += m_inGroup;
      m_inGroup = 0;
      std::fill(m_seen.begin(), m_seen.end(), false);
    }
    if (pic.brokenLink || pic.temporalRef < 0 || pic.temporalRef >= static_cast<int>(m_seen.size()) ||
        m_seen[static_cast<std::size_t>(pic.temporalRef)])
      return -1;
    m_seen[static_cast<std::size_t>(pic.temporalRef)] = true;
    ++m_inGroup;
    return m_groupStart + pic.temporalRef;
  }
  // Decoding continues from a picture that opens the group starting at `groupStart`.
  void Restart(LONGLONG groupStart) {
    m_groupStart = groupStart;
    m_inGroup = 0;
    std::fill(m_seen.begin(), m_seen.end(), false);
  }
  bool GroupWhole() const {
    for (LONGLONG i = 0; i < m_inGroup; ++i)
      if (!m_seen[static_cast<std::size_t>(i)]) return false;
    return true;
  }
  LONGLONG GroupStart() const { return m_groupStart; }

 private:
  LONGLONG m_groupStart = 0;
  LONGLONG m_inGroup = 0;
  std::vector<bool> m_seen = std::vector<bool>(1024);  // temporal references are 10 bits
};

namespace {

// The first and last 64 KiB of a file (all of a smaller one); empty when they cannot be read.
std::string FileEnds(int fd, off_t size) {
  constexpr off_t kBlock = 64 * 1024;
  std::string bytes;
  auto read = [&](off_t at, off_t count) {
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(count));
    const ssize_t got = ::pread(fd, &bytes[start], static_cast<std::size_t>(count), at);
    return got == count;
  };
  const bool ok = size <= 2 * kBlock ? read(0, size) : read(0, kBlock) && read(size - kBlock, kBlock);
  return ok ? bytes : std::string();
}

IndexCache& Indexes() {
  static IndexCache cache;
  return cache;
}

// The file as it is now: a changed file is indexed again. Size and times alone do not tell a
// clip copied over another of the same size with its old time kept (cp -p, unzip): the file's
// identity, its change time and its first and last bytes are part of the key.
std::string IndexKey(const std::string& path, int fd) {
  struct stat st {};
  const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const std::string content = regular ? FileEnds(fd, st.st_size) : std::string();
  if (!regular || (content.empty() && st.st_size > 0)) return {};
  auto time = [](const timespec& t) { return std::to_string(t.tv_sec) + '.' + std::to_string(t.tv_nsec); };
  return path + '\n' + std::to_string(st.st_size) + ':' + time(st.st_mtim) + ':' + time(st.st_ctim) + ':' +
         std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
         std::to_string(std::hash<std::string>{}(content));
}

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

void CFFmpegInput::FrameFree::operator()(AVFrame* f) const { av_frame_free(&f); }

CFFmpegInput::~CFFmpegInput() {
  ClearPending();
  swr_free(&m_swr);
  avcodec_free_context(&m_vdec);
  avcodec_free_context(&m_adec);
  av_frame_free(&m_frame);
  av_packet_free(&m_packet);
  if (m_fmt) avformat_close_input(&m_fmt);
}

namespace {

// The reason of the last refused open on this thread, for the program's log.
thread_local std::string t_openRefusal;

// A reader that asks for a file beside the named one (a reference, a part, a playlist entry)
// gets none: only the checked descriptor is read.
int RefuseFurtherFiles(AVFormatContext* s, AVIOContext** pb, const char* url, int, AVDictionary**) {
  *pb = nullptr;
  av_log(s, AV_LOG_ERROR, "Movie input refused to open %s beside the named file\n", url ? url : "a file");
  return AVERROR(EPERM);
}

}  // namespace

int CFFmpegInput::InterruptCallback(void* opaque) {
  auto* self = static_cast<CFFmpegInput*>(opaque);
  if (self->m_interrupt && self->m_interrupt->load()) return 1;
  // FFmpeg asks between the packets it reads for the stream info: a load no longer wanted ends.
  return win::WorkStopped("movie streams") ? 1 : 0;
}

HRESULT CFFmpegInput::OpenFile(const std::string& path, std::unique_ptr<CFFmpegInput>* out) {
  InitFFmpeg();
  out->reset();
  t_openRefusal.clear();
  // FFmpeg reads the descriptor opened and checked here, never the path: a fifo or a device
  // is refused at once with the reason, and nothing else is opened by name.
  int error = 0;
  std::unique_ptr<CFileIO> file = CFileIO::Open(path, &error);
  if (!file) return HRESULT_FROM_WIN32_FILE_NOT_FOUND;
  // The name only tells the probe the file's extension and names the file in FFmpeg's messages.
  const std::string url = "file:" + path;
  AVIOContext* pb = file->Context();
  const AVInputFormat* ifmt = nullptr;
  {
    const int probed = av_probe_input_buffer2(pb, &ifmt, url.c_str(), nullptr, 0, 0);
    // A transport stream of a few frames is too short for FFmpeg's guess, which then takes
    // the program stream's start codes inside it for a program stream.
    if (probed >= 0 && probed < AVPROBE_SCORE_EXTENSION && IsTransportStream(pb)) ifmt = av_find_input_format("mpegts");
    if (probed < 0 || !ifmt || avio_seek(pb, 0, SEEK_SET) < 0) return VFW_E_UNKNOWN_FILE_TYPE;
  }
  if (!InList(ifmt->name, kReadFormats)) {
    const char* why = InList(ifmt->name, kListFormats) ? "names other files to open" : "is no movie kind read here";
    av_log(nullptr, AV_LOG_ERROR, "Movie input refused: %s is a %s file, which %s\n", path.c_str(), ifmt->name, why);
    t_openRefusal = std::string("a ") + ifmt->name + " file " + why + "; only the named file is read";
    return E_ACCESSDENIED;
  }
  std::unique_ptr<CFFmpegInput> input(new CFFmpegInput);
  input->m_fmt = avformat_alloc_context();
  if (!input->m_fmt) return E_OUTOFMEMORY;
  input->m_fmt->interrupt_callback = {&CFFmpegInput::InterruptCallback, input.get()};
  input->m_fmt->pb = pb;
  input->m_fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  input->m_fmt->io_open = &RefuseFurtherFiles;
  input->m_file = std::move(file);
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  av_dict_set(&opts, "pattern_type", "none", 0);  // an image is one file, never a numbered series
  // A QuickTime file's references to other files are not followed.
  av_dict_set(&opts, "enable_drefs", "0", 0);
  av_dict_set(&opts, "use_absolute_path", "0", 0);
  const int opened = avformat_open_input(&input->m_fmt, url.c_str(), ifmt, &opts);
  av_dict_free(&opts);
  if (opened < 0) {
    input->m_fmt = nullptr;  // freed by the failed open
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  const HRESULT hr = input->Setup(path);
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
  const HRESULT hr = input->Setup(std::string());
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

HRESULT CFFmpegInput::Setup(const std::string& path) {
  // An AVI's index read with its header lists every chunk that holds data; without one, the
  // index grows as packets are read, from the stream info's reading on.
  std::vector<int> listed(m_fmt->nb_streams);
  for (unsigned i = 0; i < m_fmt->nb_streams; ++i) listed[i] = avformat_index_get_entries_count(m_fmt->streams[i]);
  const int found = avformat_find_stream_info(m_fmt, nullptr);
  // Streams read only in part by a stopped load are no movie's.
  if (win::WorkStopped("movie streams")) return E_ABORT;
  if (found < 0) return VFW_E_UNKNOWN_FILE_TYPE;
  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
  m_shown.reset(av_frame_alloc());
  m_ahead.reset(av_frame_alloc());
  if (!m_frame || !m_packet || !m_shown || !m_ahead) return E_OUTOFMEMORY;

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
      // An average from millisecond time stamps (Matroska) is near the real rate, not it.
      const AVRational base = st->r_frame_rate;
      if (fr.num > 0 && fr.den > 0 && base.num > 0 && base.den > 0 && std::abs(av_q2d(fr) / av_q2d(base) - 1.0) < 0.02)
        fr = base;
      if (fr.num <= 0 || fr.den <= 0 || av_q2d(fr) > 1000.0) fr = AVRational{30, 1};
      SetRate(fr);
      if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        m_duration = av_rescale_q(st->duration, st->time_base, kRefTimeBase);
      else if (m_fmt->duration != AV_NOPTS_VALUE && m_fmt->duration > 0)
        m_duration = av_rescale(m_fmt->duration, 10000000LL, AV_TIME_BASE);
      if (st->nb_frames > 0) {
        m_frameCount = st->nb_frames;
        // An edit list leaves pictures before its start in the file for decoding the ones after:
        // the decoder drops them, and the movie is what it shows.
        if (avformat_index_get_entries_count(st) == st->nb_frames) {
          LONGLONG dropped = 0;
          for (int i = 0; i < st->nb_frames; ++i)
            if (const AVIndexEntry* e = avformat_index_get_entry(st, i); e && (e->flags & AVINDEX_DISCARD_FRAME)) ++dropped;
          if (dropped > 0 && dropped < m_frameCount) {
            m_frameCount -= dropped;
            m_duration = FrameToTime(m_frameCount);
          }
        }
      } else if (m_duration > 0) {
        m_frameCount = TimeToFrame(m_duration);
      }
      // AVI keeps pictures in decoding order with no time of their own to show them at.
      m_decodeOrder = !m_live && InList(m_fmt->iformat->name, "avi");
      m_videoStart = !m_live && st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
      if (m_decodeOrder && static_cast<std::size_t>(v) < listed.size() && listed[static_cast<std::size_t>(v)] > 0)
        UseChunkIndex(listed[static_cast<std::size_t>(v)]);
      else if (!m_live && !m_decodeOrder)
        UseTypicalRate();
      if (m_frameCount > 0 && m_duration <= 0) m_duration = FrameToTime(m_frameCount);
      if (!m_live && !m_chunkIndex && (st->nb_frames <= 0 || InList(m_fmt->iformat->name, kStreamFormats)))
        if (const HRESULT indexed = IndexFrames(path); FAILED(indexed)) return indexed;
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

void CFFmpegInput::SetRate(AVRational rate) {
  m_frNum = rate.num;
  m_frDen = rate.den;
  m_timePerFrame = av_rescale(10000000LL, rate.den, rate.num);
}

void CFFmpegInput::UseChunkIndex(int listed) {
  AVStream* st = m_fmt->streams[m_videoIndex];
  // FFmpeg's decode numbers the pictures by the chunks that hold data, whatever the header
  // claims. A stream copied from a container with times of its own keeps the pictures at a finer
  // time base with empty chunks between them: the pictures' rate is the index's usual step.
  std::vector<int64_t> times;
  times.reserve(static_cast<std::size_t>(listed));
  for (int i = 0; i < listed; ++i)
    if (const AVIndexEntry* e = avformat_index_get_entry(st, i)) times.push_back(e->timestamp);
  const long long step = std::llround(TypicalInterval(std::move(times)));
  if (step > 1 && step <= INT_MAX) SetRate(av_mul_q(av_inv_q(st->time_base), AVRational{1, static_cast<int>(step)}));
  m_chunkIndex = true;
  m_frameCount = listed;
  m_duration = FrameToTime(m_frameCount);
}

void CFFmpegInput::UseTypicalRate() {
  AVStream* st = m_fmt->streams[m_videoIndex];
  const int entries = avformat_index_get_entries_count(st);
  if (st->nb_frames < 2 || entries != st->nb_frames || m_duration <= 0) return;  // not every picture listed
  std::vector<int64_t> times;
  times.reserve(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i)
    if (const AVIndexEntry* e = avformat_index_get_entry(st, i); e && !(e->flags & AVINDEX_DISCARD_FRAME))
      times.push_back(e->timestamp);
  // Each picture is held until the next is due, so the count covers the whole length.
  if (PreferTypicalRate(TypicalInterval(std::move(times)) * av_q2d(st->time_base)))
    m_frameCount = TimeToFrame(m_duration);
}

bool CFFmpegInput::PreferTypicalRate(double interval) {
  if (interval <= 0.0 || 1.0 / interval > 1000.0) return false;
  // A recording that paused, or whose clock jitters, has an average rate below the one its
  // pictures follow one another at, and FFmpeg's guess from the first few may be anything:
  // shown at either, some pictures would never be shown.
  const AVRational typical = RateNear(1.0 / interval);
  if (std::abs(av_q2d(typical) * m_frDen / m_frNum - 1.0) < 0.01) return false;
  SetRate(typical);
  return true;
}

int64_t CFFmpegInput::StreamStart(int index) const {
  if (index == m_videoIndex) return m_videoStart;
  const AVStream* st = m_fmt->streams[index];
  return st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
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

HRESULT CFFmpegInput::IndexFrames(const std::string& path) {
  const std::string key = IndexKey(path, m_file ? m_file->Handle() : -1);
  std::shared_ptr<const FrameIndex> index = key.empty() ? nullptr : Indexes().Find(key);
  if (!index) {
    auto built = std::make_shared<FrameIndex>();
    AVStream* st = m_fmt->streams[m_videoIndex];
    LONGLONG timed = 0, untimed = 0;
    std::vector<std::pair<int64_t, int64_t>> keys;  // key frames' showing and decoding times
    std::vector<int64_t> times;
    const int64_t perFrame = std::max<int64_t>(av_rescale_q(m_timePerFrame, kRefTimeBase, st->time_base), 1);
    // Jump points: a packet's byte position is known only where a stream packet of the file
    // starts within it, and the picture's headers may begin in the stream packet before. So a
    // key frame is sought from the position of an earlier packet, and found there by counting.
    const AVCodecID codec = st->codecpar->codec_id;
    bool jumpable = (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) &&
                    !(m_fmt->iformat->flags & AVFMT_NO_BYTE_SEEK);
    MpegNumbering numbering;
    int64_t anchor = -1;
    int keysSinceAnchor = 0, packetsSinceAnchor = 0;
    for (;;) {
      // An index cut short is no index: a stopped load gives it up before it is kept. A read
      // the interrupt callback ended is the stop too, not the file's end.
      if (win::WorkStopped("movie index")) return E_ABORT;
      const int read = av_read_frame(m_fmt, m_packet);
      if (read == AVERROR_EXIT) return E_ABORT;
      if (read < 0) break;
      if (m_packet->stream_index == m_videoIndex && m_packet->size > 0 && !(m_packet->flags & AV_PKT_FLAG_DISCARD)) {
        if (jumpable) {
          const bool key = m_packet->flags & AV_PKT_FLAG_KEY;
          ++packetsSinceAnchor;
          if (key) ++keysSinceAnchor;
          MpegPicture pic;
          const LONGLONG number = ReadMpegPicture(m_packet->data, m_packet->size, &pic) ? numbering.Next(pic) : -1;
          jumpable = number >= 0 && (built->frames > 0 || number == 0);
          if (jumpable && key && pic.group && pic.type == 1 && anchor >= 0 && number > 0)
            built->jumps.push_back({anchor, keysSinceAnchor, packetsSinceAnchor, m_packet->size,
                                    PacketHash(m_packet->data, m_packet->size), number, numbering.GroupStart()});
          if (m_packet->pos >= 0) {
            anchor = m_packet->pos;
            keysSinceAnchor = key ? 1 : 0;
            packetsSinceAnchor = 1;
          }
        }
        ++built->frames;
        ++(m_packet->pts != AV_NOPTS_VALUE ? timed : untimed);
        const int64_t shown = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        if (m_packet->pts != AV_NOPTS_VALUE) {
          built->end = std::max(built->end, m_packet->pts + (m_packet->duration > 0 ? m_packet->duration : perFrame));
          if (built->firstShown == AV_NOPTS_VALUE || m_packet->pts < built->firstShown)
            built->firstShown = m_packet->pts;
          times.push_back(m_packet->pts);
        }
        const int64_t decoded = m_packet->dts != AV_NOPTS_VALUE ? m_packet->dts : shown;
        if ((m_packet->flags & AV_PKT_FLAG_KEY) && shown != AV_NOPTS_VALUE)
          keys.emplace_back(shown, std::min(shown, decoded));
      }
      av_packet_unref(m_packet);
    }
    const int64_t start = IndexStart(*st, *built);
    for (const auto& [shown, seek] : keys)
      built->keys.push_back({av_rescale_q(shown - start, st->time_base, kRefTimeBase),
                             av_rescale_q(seek - start, st->time_base, kRefTimeBase)});
    std::sort(built->keys.begin(), built->keys.end());
    built->sparseTimes = timed > 0 && untimed > 0;
    built->allTimed = timed > 0 && untimed == 0;
    built->typical = TypicalInterval(std::move(times)) * av_q2d(st->time_base);
    if (!jumpable || !numbering.GroupWhole()) built->jumps.clear();
    index = built;
    if (!key.empty()) Indexes().Store(key, index);
    SeekStart();
  }
  if (index->frames <= 0) return S_OK;  // nothing decodable found: the header's figures stay
  m_index = index;
  AVStream* st = m_fmt->streams[m_videoIndex];
  m_videoStart = IndexStart(*st, *index);
  if (index->allTimed) PreferTypicalRate(index->typical);
  // Pictures placed by time at the movie's rate: a frame without a picture of its own shows the
  // one before it, up to the end of the last.
  m_frameCount = index->frames;
  if (index->allTimed && index->end > m_videoStart)
    m_frameCount = TimeToFrame(av_rescale_q(index->end - m_videoStart, st->time_base, kRefTimeBase));
  m_duration = FrameToTime(m_frameCount);
  ResetAfterSeek(true);  // decoding stands at the start: the numbering of the index applies
  return S_OK;
}

void CFFmpegInput::ClearPending() {
  for (AVPacket*& p : m_pending) av_packet_free(&p);
  m_pending.clear();
}

void CFFmpegInput::ResetAfterSeek(bool fromStart) {
  // A decoder keeps through a flush what it took from damaged data, and patches the same
  // damaged pictures otherwise after a seek than in sequence: after damage it decodes from a
  // fresh start. (A clean stream keeps its decoder, with what only its first packet carries.)
  AVCodecContext* fresh = nullptr;
  if (m_vdec && m_damageSeen && OpenDecoder(m_videoIndex, &fresh)) {
    avcodec_free_context(&m_vdec);
    m_vdec = fresh;
  } else if (m_vdec) {
    avcodec_flush_buffers(m_vdec);
  }
  m_damageSeen = false;
  if (m_adec) avcodec_flush_buffers(m_adec);
  ClearPending();
  m_eof = false;
  m_videoDrained = m_audioDrained = false;
  m_lastVideoValid = false;
  m_replay = false;
  // A demuxer may land between key frames: what comes before the next one cannot be decoded
  // whole. From the start every packet counts, also in files that mark no key frames.
  m_needKey = !fromStart && m_vdec;
  m_videoClock = AV_NOPTS_VALUE;
  m_pictureCount = fromStart && m_index && m_index->sparseTimes ? 0 : -1;
  m_numbering.reset();
  m_numberFloor = 0;
  // An MPEG-1/2 stream whose pictures the index could number by their headers is numbered so
  // from the start too: a jump and stepping then agree on every picture, also where the decoder
  // drops a damaged one.
  if (m_pictureCount == 0 && !m_index->jumps.empty()) {
    m_pictureCount = -1;
    m_numbering = std::make_unique<MpegNumbering>();
  }
  m_lastDecoded = -1;
  m_drainedPictures = 0;
  if (m_shown) av_frame_unref(m_shown.get());
  if (m_ahead) av_frame_unref(m_ahead.get());
  m_shownNumber = m_aheadNumber = -1;
}

bool CFFmpegInput::SeekStream(REFERENCE_TIME time) {
  const int index = m_videoIndex >= 0 ? m_videoIndex : m_audioIndex;
  AVStream* st = m_fmt->streams[index];
  const int64_t ts = av_rescale_q(std::max<REFERENCE_TIME>(time, 0), kRefTimeBase, st->time_base) + StreamStart(index);
  int r = av_seek_frame(m_fmt, index, ts, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = avformat_seek_file(m_fmt, index, INT64_MIN, ts, ts, 0);
  ResetAfterSeek(false);
  return r >= 0;
}

bool CFFmpegInput::SeekStart() {
  int r = -1;
  // Streams without an index of their own start again at their first byte.
  if (!(m_fmt->iformat->flags & AVFMT_NO_BYTE_SEEK) && InList(m_fmt->iformat->name, kStreamFormats))
    r = av_seek_frame(m_fmt, -1, 0, AVSEEK_FLAG_BYTE);
  if (r < 0) {
    const int index = m_videoIndex >= 0 ? m_videoIndex : m_audioIndex;
    const int64_t ts = StreamStart(index);
    r = av_seek_frame(m_fmt, index, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0) r = avformat_seek_file(m_fmt, index, INT64_MIN, ts, ts, 0);
  }
  ResetAfterSeek(true);
  return r >= 0;
}

bool CFFmpegInput::LandedAtOrBefore(REFERENCE_TIME time) {
  Kind kind;
  m_holdAudio = true;
  const int r = NextFrame(true, false, &kind);
  m_holdAudio = false;
  if (r <= 0) return false;
  m_replay = true;
  // A picture the decoder had to patch up is patched from what it decoded before, which differs
  // when decoding comes from further back: decoding starts again there.
  return m_frameTime < time + m_timePerFrame / 2 && m_frame->decode_error_flags == 0 &&
         !(m_frame->flags & AV_FRAME_FLAG_CORRUPT);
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
  time = std::max<REFERENCE_TIME>(time, 0);
  if (!m_vdec) return SeekStream(time);
  if (m_index && m_index->sparseTimes) {
    // FFmpeg attaches such a stream's few time stamps to the wrong pictures now and then, and
    // more so after a seek: its pictures are counted from the start instead, or, in MPEG-1/2,
    // numbered from a group of pictures whose number the index knows. A later target decodes
    // on from where decoding stands when it is near or no such group starts on the way; an
    // earlier one jumps to a group or starts again.
    const REFERENCE_TIME half = m_timePerFrame / 2;
    const JumpPoint* jump = JumpFor(TimeToFrame(time));
    if (m_videoClock != AV_NOPTS_VALUE && !m_eof && time >= m_videoClock - half &&
        (time - m_videoClock <= UNITS || !jump || jump->shown <= TimeToFrame(m_videoClock))) {
      m_replay = m_lastVideoValid && time < m_videoClock + half;
      if (m_replay || time >= m_videoClock + half) return true;
    }
    if (jump && JumpTo(*jump, time)) return true;
    const bool ok = SeekStart();
    LandedAtOrBefore(time);
    return ok;
  }
  // Seek to the key frame at or before the target when the index knows it; a target in the
  // first group of pictures starts from the beginning.
  REFERENCE_TIME from = time;
  bool fromStart = false;
  if (m_index && !m_index->keys.empty()) {
    const auto& keys = m_index->keys;
    const auto after = std::upper_bound(keys.begin(), keys.end(), FrameIndex::Key{time + m_timePerFrame / 2, 0});
    fromStart = after - keys.begin() <= 1;
    // Streams are searched by decoding time and land past a key frame sought by its showing
    // time; containers with an index of their own find the key frame before any time.
    if (!fromStart && InList(m_fmt->iformat->name, kStreamFormats)) from = (after - 1)->seek;
  }
  if (m_chunkIndex) {
    // An AVI's frame is its chunk's place: the chunk lies later wherever empty chunks came before.
    AVStream* st = m_fmt->streams[m_videoIndex];
    const int entries = avformat_index_get_entries_count(st);
    const LONGLONG place = std::clamp<LONGLONG>(TimeToFrame(time), 0, std::max(entries - 1, 0));
    if (const AVIndexEntry* e = avformat_index_get_entry(st, static_cast<int>(place)))
      from = av_rescale_q(e->timestamp - m_videoStart, st->time_base, kRefTimeBase);
  }
  if (!fromStart)
    for (const REFERENCE_TIME t : {from, from - UNITS}) {
      if (t <= 0) break;
      if (SeekStream(t) && LandedAtOrBefore(time)) return true;
    }
  const bool ok = SeekStart();
  LandedAtOrBefore(time);  // the first frame is kept for the next NextFrame either way
  return ok;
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
  if (wantVideo && ShowHeld(kind)) return 1;
  for (;;) {
    if (wantVideo && !m_videoDrained) {
      m_lastVideoValid = false;  // receiving empties m_frame first
      const int r = avcodec_receive_frame(m_vdec, m_frame);
      if (r == 0) {
        if (m_frame->decode_error_flags || (m_frame->flags & AV_FRAME_FLAG_CORRUPT)) m_damageSeen = true;
        AVStream* st = m_fmt->streams[m_videoIndex];
        const int64_t start = m_videoStart;
        // A picture's own time stamp first; one without follows the picture before it. The
        // decoder's guess from the packet's decoding time is off by the reordering delay.
        int64_t ts = m_live ? m_frame->best_effort_timestamp : m_frame->pts;
        if (m_numbering) {
          // Pictures shown before the jump's picture refer to one before it: not decodable whole.
          if (m_frame->pts == AV_NOPTS_VALUE || m_frame->pts < m_numberFloor) continue;
          m_frameTime = FrameToTime(m_frame->pts);
        } else if (m_pictureCount >= 0) {
          m_frameTime = FrameToTime(m_pictureCount++);
        } else if (m_decodeOrder) {
          // A single-threaded decoder brings a picture out for each packet once its reordering
          // delay is filled: the packet's place less the delay is the picture's. Draining it
          // goes on as if packets followed the last one.
          LONGLONG place = m_lastDecoded + 1 + m_drainedPictures;
          if (m_eof)
            ++m_drainedPictures;
          else if (m_frame->pkt_dts != AV_NOPTS_VALUE)
            place = m_frame->pkt_dts;  // the place of the packet that brought it out (SendVideo)
          const LONGLONG n = std::max<LONGLONG>(place - m_vdec->has_b_frames, m_shownNumber + 1);
          m_frameTime = FrameToTime(std::max<LONGLONG>(n, 0));
        } else if (ts != AV_NOPTS_VALUE) {
          m_frameTime = av_rescale_q(ts - start, st->time_base, kRefTimeBase);
        } else if (m_videoClock != AV_NOPTS_VALUE) {
          m_frameTime = m_videoClock + m_timePerFrame;
        } else if ((ts = m_frame->best_effort_timestamp) != AV_NOPTS_VALUE) {
          m_frameTime = av_rescale_q(ts - start, st->time_base, kRefTimeBase);
        } else {
          m_frameTime += m_timePerFrame;
        }
        return ShowPicture(kind);
      }
      if (r == AVERROR_EOF || (m_eof && r == AVERROR(EAGAIN))) m_videoDrained = true;
    }
    // Frames after the last picture and within the movie show it, as its last picture lasts
    // to the movie's end.
    if (wantVideo && m_videoDrained && !m_live && m_shownNumber >= 0 && m_shownNumber + 1 < m_frameCount)
      return RepeatShown(kind);
    if (wantAudio && !m_audioDrained) {
      m_lastVideoValid = false;
      const int r = avcodec_receive_frame(m_adec, m_frame);
      if (r == 0) {
        AVStream* st = m_fmt->streams[m_audioIndex];
        const int64_t ts = m_frame->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE)
          m_frameTime = av_rescale_q(ts - StreamStart(m_audioIndex), st->time_base, kRefTimeBase);
        *kind = Kind::Audio;
        return 1;
      }
      if (r == AVERROR_EOF || (m_eof && r == AVERROR(EAGAIN))) m_audioDrained = true;
    }
    if (m_eof) {
      if ((!wantVideo || m_videoDrained) && (!wantAudio || m_audioDrained)) return 0;
      continue;
    }
    const int r = ReadPacket();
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
      if (m_needKey && (m_packet->flags & AV_PKT_FLAG_KEY)) m_needKey = false;
      if (!m_needKey) SendVideo();
    } else if (m_packet->stream_index == m_audioIndex && wantAudio) {
      avcodec_send_packet(m_adec, m_packet);
    } else if (m_packet->stream_index == m_audioIndex && m_holdAudio) {
      KeepAudio();
    }
    av_packet_unref(m_packet);
  }
}

int CFFmpegInput::ShowPicture(Kind* kind) {
  const LONGLONG number = TimeToFrame(m_frameTime);
  if (!m_live && m_shownNumber >= 0 && number > m_shownNumber + 1 && m_shown->buf[0]) {
    av_frame_unref(m_ahead.get());
    av_frame_move_ref(m_ahead.get(), m_frame);
    m_aheadNumber = number;
    return RepeatShown(kind);
  }
  if (!m_live) {
    av_frame_unref(m_shown.get());
    if (av_frame_ref(m_shown.get(), m_frame) >= 0) m_shownNumber = std::max(number, m_shownNumber);
  }
  return HandOutVideo(kind);
}

int CFFmpegInput::HandOutVideo(Kind* kind) {
  m_videoClock = m_live ? AV_NOPTS_VALUE : m_frameTime;
  m_lastVideoValid = true;
  m_lastVideoTime = m_frameTime;
  *kind = Kind::Video;
  return 1;
}

int CFFmpegInput::RepeatShown(Kind* kind) {
  av_frame_unref(m_frame);
  if (av_frame_ref(m_frame, m_shown.get()) < 0) return AVERROR(ENOMEM);
  m_frameTime = FrameToTime(++m_shownNumber);
  return HandOutVideo(kind);
}

int CFFmpegInput::ShowHeld(Kind* kind) {
  if (!m_ahead->buf[0]) return 0;
  if (m_shownNumber + 1 < m_aheadNumber) return RepeatShown(kind);
  av_frame_unref(m_frame);
  av_frame_move_ref(m_frame, m_ahead.get());
  m_frameTime = FrameToTime(m_aheadNumber);
  return ShowPicture(kind);
}

void CFFmpegInput::KeepAudio() {
  if (!m_adec) return;
  if (m_pending.size() >= kMaxPendingPackets) {
    av_packet_free(&m_pending.front());
    m_pending.pop_front();
  }
  AVPacket* kept = av_packet_alloc();
  if (kept) {
    av_packet_move_ref(kept, m_packet);
    m_pending.push_back(kept);
  }
}

void CFFmpegInput::SendVideo() {
  if (m_numbering) {
    // Numbered by the picture's own header: the decoder hands the number on with the picture.
    MpegPicture pic;
    LONGLONG number = -1;
    if (!(m_packet->flags & AV_PKT_FLAG_DISCARD) && ReadMpegPicture(m_packet->data, m_packet->size, &pic))
      number = m_numbering->Next(pic);
    m_packet->pts = number >= 0 ? number : AV_NOPTS_VALUE;
    m_packet->dts = AV_NOPTS_VALUE;
  }
  if (m_decodeOrder) {
    // The decoder hands the place on with the picture the packet brings out.
    m_lastDecoded = ChunkPlace();
    m_packet->dts = m_lastDecoded;
  }
  const int sent = avcodec_send_packet(m_vdec, m_packet);
  if (sent < 0 && sent != AVERROR(EAGAIN)) m_damageSeen = true;
}

LONGLONG CFFmpegInput::ChunkPlace() const {
  AVStream* st = m_fmt->streams[m_videoIndex];
  // Read in sequence, a chunk lost to damage would shift every later one: the index gives each
  // its place by where it lies, as a seek does.
  if (m_packet->pos >= 0) {
    const int entries = avformat_index_get_entries_count(st);
    int lo = 0, hi = entries;  // the first entry past the packet's position
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      const AVIndexEntry* e = avformat_index_get_entry(st, mid);
      if (e && e->pos <= m_packet->pos) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0)
      if (const AVIndexEntry* e = avformat_index_get_entry(st, lo - 1); e && m_packet->pos - e->pos < 64) return lo - 1;
  }
  if (m_lastDecoded >= 0) return m_lastDecoded + 1;
  // The first chunk after a seek that the index does not know: the entry at or before its time.
  const int at = m_packet->dts != AV_NOPTS_VALUE
                     ? av_index_search_timestamp(st, m_packet->dts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY)
                     : -1;
  return std::max(at, 0);
}

const JumpPoint* CFFmpegInput::JumpFor(LONGLONG frame) const {
  if (!m_index) return nullptr;
  const auto& jumps = m_index->jumps;
  const auto after = std::upper_bound(jumps.begin(), jumps.end(), frame,
                                      [](LONGLONG f, const JumpPoint& j) { return f < j.shown; });
  if (after == jumps.begin()) return nullptr;
  const auto n = static_cast<std::size_t>(after - jumps.begin() - 1);
  return n < m_jumpFailed.size() && m_jumpFailed[n] ? nullptr : &jumps[n];
}

bool CFFmpegInput::JumpTo(const JumpPoint& jump, REFERENCE_TIME time) {
  if (av_seek_frame(m_fmt, -1, jump.pos, AVSEEK_FLAG_BYTE) < 0) return false;
  ResetAfterSeek(false);
  // Read up to the jump's picture, known by its place among the key frames and its bytes.
  bool found = false;
  for (int keys = 0, read = 0; !found && read <= jump.within + 1;) {
    if (av_read_frame(m_fmt, m_packet) < 0) break;
    if (m_packet->stream_index == m_videoIndex && m_packet->size > 0 && !(m_packet->flags & AV_PKT_FLAG_DISCARD)) {
      ++read;
      if ((m_packet->flags & AV_PKT_FLAG_KEY) && ++keys == jump.keyNo) {
        if (m_packet->size != jump.size || PacketHash(m_packet->data, m_packet->size) != jump.hash) break;
        found = true;
        m_numbering = std::make_unique<MpegNumbering>();
        m_numbering->Restart(jump.groupStart);
        m_numberFloor = jump.shown;
        m_needKey = false;
        SendVideo();
      }
    } else if (m_packet->stream_index == m_audioIndex) {
      KeepAudio();
    }
    av_packet_unref(m_packet);
  }
  // The first picture shown must be the jump's own, and whole.
  if (found && LandedAtOrBefore(time) && m_frameTime == FrameToTime(jump.shown)) return true;
  const auto n = static_cast<std::size_t>(&jump - m_index->jumps.data());
  if (m_jumpFailed.size() <= n) m_jumpFailed.resize(m_index->jumps.size());
  m_jumpFailed[n] = true;  // not tried again: a failed try costs a seek
  return false;
}

int CFFmpegInput::ReadPacket() {
  if (m_pending.empty() || m_holdAudio) return av_read_frame(m_fmt, m_packet);
  AVPacket* kept = m_pending.front();
  m_pending.pop_front();
  av_packet_move_ref(m_packet, kept);
  av_packet_free(&kept);
  return 0;
}

LONG CFFmpegInput::Rgb24FrameBytes() const { return Rgb24Stride(m_width) * m_height; }

bool CFFmpegInput::CopyVideo(BYTE* dst, VideoLayout layout) {
  if (!m_frame->data[0] || m_frame->width <= 0 || m_frame->height <= 0) return false;
  if (!m_convert) m_convert = std::make_unique<SwsConverter>(SWS_BILINEAR | SWS_ACCURATE_RND);
  const SwsPicture to = layout == VideoLayout::Iyuv
                            ? SwsPicture::Planar(dst, AV_PIX_FMT_YUV420P, m_width, m_height)
                            : SwsPicture::Dib(dst, AV_PIX_FMT_BGR24, m_width, m_height, true);  // bottom-up, as DIBs are
  return m_convert->Convert(SwsPicture::Frame(m_frame), to);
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

std::string DShowTakeOpenRefusal() {
  std::string reason;
  reason.swap(dshow::t_openRefusal);
  return reason;
}
