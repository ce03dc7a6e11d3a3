/*
 * Implements a Video for Windows style AVI API on top of FFmpeg. For writing, AVIFileOpenA with a
 * create or write mode returns a CAviWriteFile that owns an "avi" muxer, whose output goes through
 * custom IO into a win::StoreFile. AVIFileCreateStreamA adds CAviWriteStream objects, and
 * CCompressedStream can sit in front of a video stream to encode its DIB frames. The header is
 * written lazily, on the first video packet, once every stream has a format; sound written earlier
 * is spooled to a temporary file and interleaved as frames arrive. Finish, which the destructor
 * also runs, commits the movie or abandons it. For reading, CAviReadFile keeps one input for
 * stream information, while each stream and each CGetFrame opens its own decoder from the path.
 */
#include "dshow/vfw.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "dshow/enumerators.h"
#include "dshow/ffmpeg_input.h"
#include "dshow/sws_picture.h"
#include "win/storefile.h"

namespace dshow {

namespace {

// Reads exactly four characters; every code passed in this file is a four-letter literal.
DWORD Fourcc(const char* s) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

// Pairs a four-character compressor code with the FFmpeg encoder that produces it and a name for
// display.
struct CompressorEntry {
  const char* fcc;
  AVCodecID codec;
  const char* name;
};
// The compressors that can be offered. An entry counts only when the linked FFmpeg build actually
// has its encoder.
const CompressorEntry kCompressors[] = {
    {"MJPG", AV_CODEC_ID_MJPEG, "Motion JPEG"},
    {"FFV1", AV_CODEC_ID_FFV1, "FFV1 (lossless)"},
    {"HFYU", AV_CODEC_ID_HUFFYUV, "Huffyuv (lossless)"},
    {"XVID", AV_CODEC_ID_MPEG4, "MPEG-4 Part 2"},
};

// Linear search by code. It returns null both for an unknown code and for a known code whose
// encoder is missing, which is what lets AVIDefaultCompressor fall through its choices.
const CompressorEntry* FindCompressor(DWORD fcc) {
  for (const CompressorEntry& c : kCompressors)
    if (Fourcc(c.fcc) == fcc && avcodec_find_encoder(c.codec)) return &c;
  return nullptr;
}

// The byte type of the write callback changed to const in libavformat 61.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using AvioBytes = const std::uint8_t*;
#else
using AvioBytes = std::uint8_t*;
#endif

// Zero, the DIB code and 'RAW ' all mean raw frames; for these AVIMakeCompressedStream hands back
// the source stream itself.
bool IsUncompressed(DWORD fcc) { return fcc == 0 || fcc == comptypeDIB || fcc == mmioFOURCC('R', 'A', 'W', ' '); }

// Guards g_hook. AVISaveOptions copies the hook under this lock and calls the copy after releasing
// it, so a hook that calls SetAVISaveOptionsHook does not block on the non-recursive mutex.
std::mutex g_hookLock;
AVISaveOptionsHook g_hook;

// ---------------------------------------------------------------- writing
class CAviWriteFile;

// Shared base for every stream the API hands out. Its defaults refuse each operation, so write
// streams override only the write path and read streams only the read path. Start is 0 for all of
// them.
class CAviStreamBase : public CComRefCount, public IAVIStream {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IAVIStream*>(this), iid, IID_IUnknown, object);
  }
  VELMORA_COM_REFCOUNT
  virtual HRESULT Info(AVISTREAMINFOA* info) = 0;
  virtual LONG Start() { return 0; }
  virtual LONG Length() = 0;
  virtual HRESULT ReadFormat(LONG, LPVOID, LONG*) { return AVIERR_UNSUPPORTED; }
  virtual HRESULT SetFormat(LONG, LPVOID, LONG) { return AVIERR_READONLY; }
  virtual HRESULT Read(LONG, LONG, LPVOID, LONG, LONG*, LONG*) { return AVIERR_UNSUPPORTED; }
  virtual HRESULT Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) { return AVIERR_READONLY; }
  // Returns non-null only for a read video stream; AVIStreamGetFrameOpen relies on this to reject
  // every other stream.
  virtual CFFmpegInput* VideoInput() { return nullptr; }
  // The source path, which AVIStreamGetFrameOpen uses to open a separate decoder.
  virtual std::string Path() const { return {}; }
};

// One output stream of a CAviWriteFile. It is addressed by its index in both the muxer's stream
// array and the file's state vector, and it holds a reference on the file.
class CAviWriteStream final : public CAviStreamBase {
 public:
  CAviWriteStream(CAviWriteFile* file, const AVISTREAMINFOA& info, int index);
  ~CAviWriteStream() override;
  // The reported length is the highest start+samples written so far, not the length the caller
  // gave at creation.
  HRESULT Info(AVISTREAMINFOA* info) override {
    *info = m_info;
    info->dwLength = static_cast<DWORD>(m_length);
    return S_OK;
  }
  LONG Length() override { return static_cast<LONG>(m_length); }
  HRESULT ReadFormat(LONG, LPVOID format, LONG* size) override;
  HRESULT SetFormat(LONG, LPVOID format, LONG size) override;
  HRESULT Write(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD flags, LONG* written,
                LONG* bytes) override;
  // An encoder takes over the stream's codec parameters.
  void SetCodecFromEncoder(const AVCodecContext* encoder, DWORD fcc);
  // Accepts encoded packets from CCompressedStream, which share the video path and therefore feed
  // the spool first.
  HRESULT WritePacket(AVPacket* packet);
  bool IsAudio() const { return m_info.fccType == streamtypeAUDIO; }
  // The reduced dwScale/dwRate, e.g. 1/25 for 25 fps. For sound, SetFormat replaces it with
  // 1/sample_rate.
  AVRational NativeTimeBase() const { return m_timeBase; }
  int Index() const { return m_index; }

 private:
  CAviWriteFile* m_file;
  AVISTREAMINFOA m_info;
  int m_index;
  // A copy of the last format block, which ReadFormat returns.
  std::vector<BYTE> m_format;
  // Write is refused until a format has been set.
  bool m_hasFormat = false;
  // The end of the furthest write, in the stream's own units.
  LONGLONG m_length = 0;
  AVRational m_timeBase{1, 1};
  int m_blockAlign = 1;
};

// Owns the muxer context and the StoreFile. Streams refer to it by index, and m_states survives
// the stream objects.
class CAviWriteFile final : public CComRefCount, public IAVIFile {
 public:
  static HRESULT Create(const char* path, CAviWriteFile** out) {
    *out = nullptr;
    AVFormatContext* fmt = nullptr;
    // The "avi" muxer is chosen explicitly, so the extension of the path plays no part.
    if (avformat_alloc_output_context2(&fmt, nullptr, "avi", path) < 0 || !fmt) return AVIERR_FILEOPEN;
    // The movie is stored whole: it goes to a new file beside the target, which replaces the
    // target only when the movie was finished without a failed write.
    auto store = std::make_unique<win::StoreFile>();
    // Begin returns an errno-style code. It is copied into errno so the caller can learn why the
    // open failed.
    if (const int error = store->Begin(path)) {
      avformat_free_context(fmt);
      errno = error;
      return AVIERR_FILEOPEN;
    }
    // A 64 KiB IO buffer. Finish frees it through pb->buffer, because avio may swap the buffer and
    // avio_context_free does not free it.
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    // A fifo or a terminal cannot seek: the muxer then writes the movie straight through.
    const bool seekable = ::lseek(store->Handle(), 0, SEEK_CUR) >= 0;
    // The opaque pointer is the StoreFile itself. Moving the unique_ptr later does not move the
    // object, so the pointer stays valid.
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBufferSize, 1, store.get(), nullptr, &StoreWrite,
                                                  seekable ? &StoreSeek : nullptr)
                             : nullptr;
    if (!io) {
      av_free(buffer);
      avformat_free_context(fmt);
      return AVIERR_MEMORY;
    }
    fmt->pb = io;
    // Marks pb as belonging to the caller, so freeing the format context leaves it alone and
    // Finish frees it explicitly.
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The DIB rows we are handed are bottom-up, as AVI stores raw RGB.
    av_opt_set_int(fmt->priv_data, "flipped_raw_rgb", 1, 0);
    *out = new CAviWriteFile(fmt, std::move(store));
    return AVIERR_OK;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IAVIFile*>(this), iid, IID_IUnknown, object);
  }
  VELMORA_COM_REFCOUNT
  ~CAviWriteFile() override { Finish(); }

  // What the file needs of a stream outlives the stream object: a copied sound stream is
  // released before its spooled samples are written.
  struct StreamState {
    AVRational timeBase{1, 1};
    bool audio = false;
    bool hasFormat = false;
  };

  // Streams can be added only before the header. Each call appends an FFmpeg stream and a
  // StreamState at the same position, so streams[i] and State(i) describe the same stream.
  HRESULT CreateStream(const AVISTREAMINFOA& info, PAVISTREAM* stream) {
    if (m_headerWritten) return AVIERR_UNSUPPORTED;
    AVStream* st = avformat_new_stream(m_fmt, nullptr);
    if (!st) return AVIERR_MEMORY;
    m_states.push_back({});
    auto* s = new CAviWriteStream(this, info, st->index);
    *stream = s;
    return AVIERR_OK;
  }
  // No bounds check: index must be one returned by CreateStream.
  StreamState& State(int index) { return m_states[static_cast<std::size_t>(index)]; }
  AVFormatContext* Format() { return m_fmt; }

  // Sound written before the header (it is copied before the video stream exists) waits in a
  // temporary file and is interleaved with the video as frames arrive.
  HRESULT WriteAudio(int s, LONGLONG start, LONG samples, const BYTE* data, LONG bytes) {
    if (!m_headerWritten) {
      if (!m_spool) m_spool = std::tmpfile();
      if (!m_spool) return AVIERR_FILEWRITE;
      const SpoolHeader h{s, start, samples, bytes};
      if (std::fwrite(&h, sizeof h, 1, m_spool) != 1 ||
          (bytes > 0 && std::fwrite(data, static_cast<std::size_t>(bytes), 1, m_spool) != 1))
        return AVIERR_FILEWRITE;
      ++m_spooled;
      return AVIERR_OK;
    }
    return WriteRaw(s, start, samples, data, bytes, true);
  }

  // The first video packet writes the header, which needs a format on every stream. With pts 50 in
  // a 1/25 time base, videoTime is 2.0 s, and spooled sound starting up to 3.0 s is muxed before
  // the frame.
  HRESULT WriteVideoPacket(int s, AVPacket* packet) {
    HRESULT hr = EnsureHeader();
    if (FAILED(hr)) return hr;
    // Sound up to a second ahead of this frame goes in first.
    const double videoTime = static_cast<double>(packet->pts) * av_q2d(State(s).timeBase);
    hr = FeedSpool(videoTime + 1.0);
    if (FAILED(hr)) return hr;
    return Mux(s, packet);
  }

  // Copies the bytes into a new packet with pts = dts = start, since raw and PCM data have no
  // reordering. Sound goes straight to Mux, but only after the header exists; any EnsureHeader
  // failure, including missing formats, is reported as a write failure. Video goes through
  // WriteVideoPacket so that the spool is fed first.
  HRESULT WriteRaw(int s, LONGLONG start, LONG samples, const BYTE* data, LONG bytes, bool key) {
    AVPacket* pkt = av_packet_alloc();
    if (!pkt || av_new_packet(pkt, bytes) < 0) {
      av_packet_free(&pkt);
      return AVIERR_MEMORY;
    }
    if (bytes > 0) std::memcpy(pkt->data, data, static_cast<std::size_t>(bytes));
    pkt->pts = pkt->dts = start;
    pkt->duration = samples;
    if (key) pkt->flags |= AV_PKT_FLAG_KEY;
    HRESULT hr = State(s).audio ? (EnsureHeader() >= 0 ? Mux(s, pkt) : AVIERR_FILEWRITE) : WriteVideoPacket(s, pkt);
    av_packet_free(&pkt);
    return hr;
  }

  // Rescales from the stream's native time base to the one the muxer settled on when it wrote the
  // header. Any failure sets m_failed, which makes every later EnsureHeader fail and leads Finish
  // to abandon the file.
  HRESULT Mux(int s, AVPacket* pkt) {
    AVStream* st = m_fmt->streams[s];
    pkt->stream_index = s;
    av_packet_rescale_ts(pkt, State(s).timeBase, st->time_base);
    const bool video = !State(s).audio;
    int r = av_interleaved_write_frame(m_fmt, pkt);
    // Once a frame the bytes go out, so that a full disk is reported with the frame.
    if (r >= 0 && video) avio_flush(m_fmt->pb);
    // pb->error is checked as well, because a failure in StoreWrite can surface there even when
    // the interleaving call succeeds.
    if (r < 0 || m_fmt->pb->error < 0) {
      m_failed = true;
      return AVIERR_FILEWRITE;
    }
    return AVIERR_OK;
  }

  // Writes the header at most once. Until every stream has a format, it returns AVIERR_BADFORMAT
  // without touching the file. Rewinding the spool lets FeedSpool start from the first record.
  HRESULT EnsureHeader() {
    if (m_failed) return AVIERR_FILEWRITE;
    if (m_headerWritten) return AVIERR_OK;
    for (const StreamState& s : m_states)
      if (!s.hasFormat) return AVIERR_BADFORMAT;
    if (avformat_write_header(m_fmt, nullptr) < 0) {
      m_failed = true;
      return AVIERR_FILEWRITE;
    }
    m_headerWritten = true;
    if (m_spool) std::rewind(m_spool);
    return AVIERR_OK;
  }

  // Reads one record at a time into m_pending. A record that starts after untilSeconds stays there
  // and is retried on the next call, so spool order is kept. A record whose index is out of range
  // is dropped. Finish passes 1e300 to drain everything.
  HRESULT FeedSpool(double untilSeconds) {
    while (m_spooled > 0) {
      if (!m_pending.valid) {
        SpoolHeader h{};
        // A negative byte count is rejected before it can reach resize.
        if (std::fread(&h, sizeof h, 1, m_spool) != 1 || h.bytes < 0) return AVIERR_FILEREAD;
        m_pending.data.resize(static_cast<std::size_t>(h.bytes));
        if (h.bytes > 0 && std::fread(m_pending.data.data(), static_cast<std::size_t>(h.bytes), 1, m_spool) != 1)
          return AVIERR_FILEREAD;
        m_pending.header = h;
        m_pending.valid = true;
      }
      const int s = m_pending.header.index;
      if (s >= 0 && static_cast<std::size_t>(s) < m_states.size()) {
        const double t = static_cast<double>(m_pending.header.start) * av_q2d(State(s).timeBase);
        if (t > untilSeconds) return AVIERR_OK;
        const HRESULT hr = WriteRaw(s, m_pending.header.start, m_pending.header.samples, m_pending.data.data(),
                                    m_pending.header.bytes, true);
        if (FAILED(hr)) return hr;
      }
      m_pending.valid = false;
      --m_spooled;
    }
    return AVIERR_OK;
  }

  // Writes what is left and stores the file; 0, or the system's reason why the movie was not
  // stored (the new file is then gone; a fifo or device named as the target is never removed).
  int Finish() {
    if (m_finished) return m_finishError;
    m_finished = true;
    // A movie whose streams never got their formats (the compressor choice was cancelled) has
    // nothing to store.
    const bool begun = !m_failed && !m_states.empty() && SUCCEEDED(EnsureHeader());
    // whole stays true only if the spool, the trailer and the final flush all succeed and pb shows
    // no error.
    bool whole = begun;
    if (begun) {
      whole = SUCCEEDED(FeedSpool(1e300)) && av_write_trailer(m_fmt) >= 0;
      avio_flush(m_fmt->pb);
      whole = whole && m_fmt->pb->error >= 0;
    }
    // The StoreFile's own error takes priority; otherwise AVUNERROR turns the negative AVERROR in
    // pb back into an errno value.
    int error = m_store->Error();
    if (!error && m_fmt->pb->error < 0) error = AVUNERROR(m_fmt->pb->error);
    if (m_spool) std::fclose(m_spool);
    m_spool = nullptr;
    av_freep(&m_fmt->pb->buffer);
    avio_context_free(&m_fmt->pb);
    avformat_free_context(m_fmt);
    m_fmt = nullptr;
    // Commit replaces the target, and its result becomes the error. Otherwise the new file is
    // abandoned, with EIO when no more specific reason is known.
    if (whole) {
      error = m_store->Commit();
    } else {
      m_store->Abandon();
      if (!error) error = EIO;
    }
    // A movie that was never begun is no failure to report.
    m_finishError = whole || begun || m_failed ? error : 0;
    return m_finishError;
  }

 private:
  // Private, so Create is the only way to build one.
  CAviWriteFile(AVFormatContext* fmt, std::unique_ptr<win::StoreFile> store) : m_fmt(fmt), m_store(std::move(store)) {}

  // Returns the full size on success, or a negative AVERROR carrying the StoreFile's errno.
  static int StoreWrite(void* opaque, AvioBytes data, int size) {
    const int error = static_cast<win::StoreFile*>(opaque)->Write(data, static_cast<std::size_t>(size));
    return error ? AVERROR(error) : size;
  }
  // AVSEEK_SIZE asks for the file size, which comes from fstat. The AVSEEK_FORCE bit is masked off
  // so that lseek receives a plain SEEK_SET, SEEK_CUR or SEEK_END.
  static std::int64_t StoreSeek(void* opaque, std::int64_t offset, int whence) {
    const int fd = static_cast<win::StoreFile*>(opaque)->Handle();
    if (whence & AVSEEK_SIZE) {
      struct stat st{};
      return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
  }
  // Written and read back raw with fwrite and fread within one process, so both sides share the
  // struct layout.
  struct SpoolHeader {
    int index;
    LONGLONG start;
    LONG samples;
    LONG bytes;
  };
  // Holds the one record read ahead that was not yet due.
  struct Pending {
    SpoolHeader header{};
    std::vector<BYTE> data;
    bool valid = false;
  };

  AVFormatContext* m_fmt;
  std::unique_ptr<win::StoreFile> m_store;
  // Cached so that repeated Finish calls return the same result.
  int m_finishError = 0;
  std::vector<StreamState> m_states;
  bool m_headerWritten = false;
  bool m_failed = false;
  bool m_finished = false;
  std::FILE* m_spool = nullptr;
  std::int64_t m_spooled = 0;
  Pending m_pending;
};

// A zero scale or rate is replaced by 1 to keep the rational valid. av_reduce turns scale 2 and
// rate 50 into 1/25. The time base and the sound flag are recorded in the file's state, so spooled
// samples can be written after this object is released.
CAviWriteStream::CAviWriteStream(CAviWriteFile* file, const AVISTREAMINFOA& info, int index)
    : m_file(file), m_info(info), m_index(index) {
  m_file->AddRef();
  const DWORD scale = info.dwScale ? info.dwScale : 1;
  const DWORD rate = info.dwRate ? info.dwRate : 1;
  m_timeBase = AVRational{static_cast<int>(scale), static_cast<int>(rate)};
  av_reduce(&m_timeBase.num, &m_timeBase.den, scale, rate, INT32_MAX);
  m_file->State(m_index).timeBase = m_timeBase;
  m_file->State(m_index).audio = IsAudio();
}

// Releases the file reference taken in the constructor.
CAviWriteStream::~CAviWriteStream() { m_file->Release(); }

// A null format returns the size. Otherwise it copies at most *size bytes, truncating quietly
// rather than failing as the read streams do.
HRESULT CAviWriteStream::ReadFormat(LONG, LPVOID format, LONG* size) {
  if (!size) return AVIERR_BADPARAM;
  if (!format) {
    *size = static_cast<LONG>(m_format.size());
    return AVIERR_OK;
  }
  const LONG n = std::min<LONG>(*size, static_cast<LONG>(m_format.size()));
  std::memcpy(format, m_format.data(), static_cast<std::size_t>(n));
  *size = n;
  return AVIERR_OK;
}

// Sound accepts only 8- or 16-bit PCM; 16 bytes cover the WAVEFORMATEX fields before cbSize. A
// video format is taken the first time, or again while the stream is still raw. Once
// SetCodecFromEncoder has set a codec, later calls only replace the stored block.
HRESULT CAviWriteStream::SetFormat(LONG, LPVOID format, LONG size) {
  if (!format || size <= 0) return AVIERR_BADPARAM;
  AVStream* st = m_file->Format()->streams[m_index];
  AVCodecParameters* par = st->codecpar;
  if (IsAudio()) {
    if (size < 16) return AVIERR_BADFORMAT;
    WAVEFORMATEX wfx{};
    std::memcpy(&wfx, format, static_cast<std::size_t>(std::min<LONG>(size, sizeof wfx)));
    if (wfx.wFormatTag != WAVE_FORMAT_PCM || (wfx.wBitsPerSample != 8 && wfx.wBitsPerSample != 16) ||
        wfx.nChannels == 0 || wfx.nSamplesPerSec == 0 || wfx.nBlockAlign == 0)
      return AVIERR_BADFORMAT;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = wfx.wBitsPerSample == 8 ? AV_CODEC_ID_PCM_U8 : AV_CODEC_ID_PCM_S16LE;
    av_channel_layout_default(&par->ch_layout, wfx.nChannels);
    par->sample_rate = static_cast<int>(wfx.nSamplesPerSec);
    par->block_align = wfx.nBlockAlign;
    par->bits_per_coded_sample = wfx.wBitsPerSample;
    par->bit_rate = static_cast<int64_t>(wfx.nAvgBytesPerSec) * 8;
    m_blockAlign = wfx.nBlockAlign;
    // One tick per sample frame, e.g. 1/44100, so start and samples count sample frames. This
    // replaces the time base derived from dwScale/dwRate.
    m_timeBase = AVRational{1, par->sample_rate};
    st->time_base = m_timeBase;
  } else if (!m_hasFormat || par->codec_id == AV_CODEC_ID_RAWVIDEO) {
    if (size < static_cast<LONG>(sizeof(BITMAPINFOHEADER))) return AVIERR_BADFORMAT;
    BITMAPINFOHEADER bih{};
    std::memcpy(&bih, format, sizeof bih);
    // Only 24-bit BI_RGB frames up to 16384 on a side are accepted. A negative height (top-down
    // rows) is stored as its absolute value.
    if (bih.biWidth <= 0 || bih.biWidth > 16384 || bih.biHeight == 0 || bih.biHeight > 16384 ||
        bih.biHeight < -16384 || bih.biBitCount != 24 || bih.biCompression != BI_RGB)
      return AVIERR_BADFORMAT;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;
    // BGR24 matches the DIB byte order; Create set flipped_raw_rgb for the bottom-up rows.
    par->format = AV_PIX_FMT_BGR24;
    par->width = bih.biWidth;
    par->height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    par->bits_per_coded_sample = 24;
    st->time_base = m_timeBase;
    st->avg_frame_rate = av_inv_q(m_timeBase);
  }
  // The stored block serves ReadFormat. The state update is what lets EnsureHeader count this
  // stream as ready.
  m_format.assign(static_cast<const BYTE*>(format), static_cast<const BYTE*>(format) + size);
  m_hasFormat = true;
  m_file->State(m_index).timeBase = m_timeBase;
  m_file->State(m_index).hasFormat = true;
  return AVIERR_OK;
}

// Overwrites the raw parameters that SetFormat just set with the encoder's. A codec tag is forced
// only for XVID; every other codec leaves it 0.
void CAviWriteStream::SetCodecFromEncoder(const AVCodecContext* encoder, DWORD fcc) {
  AVStream* st = m_file->Format()->streams[m_index];
  avcodec_parameters_from_context(st->codecpar, encoder);
  st->codecpar->codec_tag = fcc == Fourcc("XVID") ? fcc : 0;
  st->time_base = m_timeBase;
  st->avg_frame_rate = av_inv_q(m_timeBase);
  m_hasFormat = true;
  m_file->State(m_index).hasFormat = true;
}

// Sound bytes pass through as given. A video frame must be a full DIB with rows padded to 4 bytes:
// width 101 gives 303 bytes per row, padded to 304, so height 2 needs 608. Only those bytes are
// written, and any extra bytes are ignored.
HRESULT CAviWriteStream::Write(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD flags, LONG* written,
                               LONG* bytes) {
  if (!buffer || bufferSize < 0 || samples < 0) return AVIERR_BADPARAM;
  if (!m_hasFormat) return AVIERR_BADFORMAT;
  if (written) *written = 0;
  if (bytes) *bytes = 0;
  HRESULT hr;
  if (IsAudio()) {
    hr = m_file->WriteAudio(m_index, start, samples, static_cast<const BYTE*>(buffer), bufferSize);
  } else {
    const AVCodecParameters* par = m_file->Format()->streams[m_index]->codecpar;
    const LONG need = ((par->width * 3 + 3) & ~3) * par->height;
    if (bufferSize < need) return AVIERR_BADSIZE;
    hr = m_file->WriteRaw(m_index, start, samples, static_cast<const BYTE*>(buffer), need, (flags & AVIIF_KEYFRAME) != 0);
  }
  if (FAILED(hr)) return hr;
  // The length grows to the furthest end written; writing earlier positions again does not shrink
  // it.
  m_length = std::max<LONGLONG>(m_length, static_cast<LONGLONG>(start) + samples);
  if (written) *written = samples;
  // Reports the caller's bufferSize even when only need bytes were muxed.
  if (bytes) *bytes = bufferSize;
  return AVIERR_OK;
}

// Routes encoded packets through the file's video path so that spooled sound is interleaved.
HRESULT CAviWriteStream::WritePacket(AVPacket* packet) { return m_file->WriteVideoPacket(m_index, packet); }

// A compressing stream in front of a video stream: 24-bit DIB frames in, encoded packets out.
class CCompressedStream final : public CAviStreamBase {
 public:
  // Holds a reference on the target. The encoder does not exist until SetFormat, so Write fails
  // before that.
  CCompressedStream(CAviWriteStream* target, const CompressorEntry* codec, const AVICOMPRESSOPTIONS& options)
      : m_target(target), m_codec(codec), m_options(options) {
    m_target->AddRef();
  }
  // Flushing first lets packets the encoder held back reach the file before the target is
  // released.
  ~CCompressedStream() override {
    Flush();
    av_frame_free(&m_frame);
    avcodec_free_context(&m_encoder);
    m_target->Release();
  }
  // Reports the target's info with the compressor's code in place of the handler.
  HRESULT Info(AVISTREAMINFOA* info) override {
    m_target->Info(info);
    info->fccHandler = Fourcc(m_codec->fcc);
    return S_OK;
  }
  LONG Length() override { return m_target->Length(); }
  HRESULT ReadFormat(LONG pos, LPVOID format, LONG* size) override { return m_target->ReadFormat(pos, format, size); }

  // Allowed once. Only bottom-up 24-bit frames are accepted here (biHeight > 0). The order is:
  // open the encoder, allocate the frame, give the target the raw format, then overwrite that with
  // the encoder's parameters.
  HRESULT SetFormat(LONG, LPVOID format, LONG size) override {
    if (m_encoder) return AVIERR_UNSUPPORTED;
    if (!format || size < static_cast<LONG>(sizeof(BITMAPINFOHEADER))) return AVIERR_BADFORMAT;
    BITMAPINFOHEADER bih{};
    std::memcpy(&bih, format, sizeof bih);
    if (bih.biWidth <= 0 || bih.biWidth > 16384 || bih.biHeight <= 0 || bih.biHeight > 16384 || bih.biBitCount != 24 ||
        bih.biCompression != BI_RGB)
      return AVIERR_BADFORMAT;
    const AVCodec* codec = avcodec_find_encoder(m_codec->codec);
    if (!codec) return AVIERR_NOCOMPRESSOR;
    m_encoder = avcodec_alloc_context3(codec);
    if (!m_encoder) return AVIERR_MEMORY;
    AVISTREAMINFOA info{};
    m_target->Info(&info);
    m_encoder->width = bih.biWidth;
    m_encoder->height = bih.biHeight;
    m_encoder->time_base = m_target->NativeTimeBase();
    m_encoder->framerate = av_inv_q(m_encoder->time_base);
    m_encoder->pix_fmt = ChoosePixelFormat(codec);
    // A key frame interval of 0 becomes 1, so every frame is a key frame.
    m_encoder->gop_size = m_options.dwKeyFrameEvery > 0 ? static_cast<int>(m_options.dwKeyFrameEvery) : 1;
    m_encoder->max_b_frames = 0;
    if (m_options.dwBytesPerSecond > 0 && (m_options.dwFlags & AVICOMPRESSF_DATARATE))
      m_encoder->bit_rate = static_cast<int64_t>(m_options.dwBytesPerSecond) * 8;
    // A quality above 10000 falls back to 7500. The scale is 2 + (10000-q)*29/10000: q 10000 gives
    // 2, q 7500 gives 9, and q 0 gives 31, multiplied by FF_QP2LAMBDA.
    const DWORD quality = m_options.dwQuality <= 10000 ? m_options.dwQuality : 7500;
    if (m_codec->codec == AV_CODEC_ID_MJPEG || m_codec->codec == AV_CODEC_ID_MPEG4) {
      m_encoder->flags |= AV_CODEC_FLAG_QSCALE;
      m_encoder->global_quality = FF_QP2LAMBDA * (2 + static_cast<int>((10000 - quality) * 29 / 10000));
    }
    // Full-range color for Motion JPEG.
    if (m_codec->codec == AV_CODEC_ID_MJPEG) m_encoder->color_range = AVCOL_RANGE_JPEG;
    if (avcodec_open2(m_encoder, codec, nullptr) < 0) {
      avcodec_free_context(&m_encoder);
      return AVIERR_COMPRESSOR;
    }
    m_frame = av_frame_alloc();
    if (!m_frame) return AVIERR_MEMORY;
    m_frame->format = m_encoder->pix_fmt;
    m_frame->width = m_encoder->width;
    m_frame->height = m_encoder->height;
    if (av_frame_get_buffer(m_frame, 0) < 0) return AVIERR_MEMORY;
    if (!sws_isSupportedOutput(m_encoder->pix_fmt)) return AVIERR_COMPRESSOR;
    HRESULT hr = m_target->SetFormat(0, format, size);
    if (FAILED(hr)) return hr;
    m_target->SetCodecFromEncoder(m_encoder, Fourcc(m_codec->fcc));
    // The DIB row stride padded to 4 bytes, which Write uses to check the buffer size.
    m_stride = (bih.biWidth * 3 + 3) & ~3;
    return AVIERR_OK;
  }

  // Takes exactly one frame per call; the caller's key-frame flag is ignored, and gop_size decides
  // key frames instead. av_frame_make_writable is needed because the encoder may still hold a
  // reference to the previous frame's buffer. pts is start in the target's native time base, which
  // is also the encoder's.
  HRESULT Write(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD, LONG* written, LONG* bytes) override {
    if (!m_encoder) return AVIERR_BADFORMAT;
    if (!buffer || samples != 1) return AVIERR_BADPARAM;
    if (bufferSize < m_stride * m_encoder->height) return AVIERR_BADSIZE;
    if (av_frame_make_writable(m_frame) < 0) return AVIERR_MEMORY;
    if (!m_convert.Convert(SwsPicture::Dib(buffer, AV_PIX_FMT_BGR24, m_encoder->width, m_encoder->height, true),
                           SwsPicture::Frame(m_frame)))
      return AVIERR_COMPRESSOR;
    m_frame->pts = start;
    if (avcodec_send_frame(m_encoder, m_frame) < 0) return AVIERR_COMPRESSOR;
    const HRESULT hr = Drain();
    if (FAILED(hr)) return hr;
    if (written) *written = 1;
    if (bytes) *bytes = bufferSize;
    return AVIERR_OK;
  }

 private:
  // Returns the first entry in the preferred list that the encoder supports. For example, an
  // encoder listing only YUV422P and YUV420P gets YUV420P. If none match, it returns the encoder's
  // first listed format, and YUV420P when the encoder lists nothing.
  static AVPixelFormat ChoosePixelFormat(const AVCodec* codec) {
    const AVPixelFormat preferred[] = {AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR0, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUVJ420P,
                                       AV_PIX_FMT_YUV420P};
    if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
    for (AVPixelFormat want : preferred)
      for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == want) return want;
    return codec->pix_fmts[0];
  }

  // Pulls every packet that is ready. EAGAIN (more input needed) and EOF (after flushing) both end
  // the loop successfully.
  HRESULT Drain() {
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return AVIERR_MEMORY;
    HRESULT hr = AVIERR_OK;
    for (;;) {
      const int r = avcodec_receive_packet(m_encoder, pkt);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
      if (r < 0) {
        hr = AVIERR_COMPRESSOR;
        break;
      }
      hr = m_target->WritePacket(pkt);
      av_packet_unref(pkt);
      if (FAILED(hr)) break;
    }
    av_packet_free(&pkt);
    return hr;
  }

  // Runs at most once. The null frame puts the encoder into draining. Errors are dropped because
  // the destructor has no way to report them.
  void Flush() {
    if (!m_encoder || m_flushed) return;
    m_flushed = true;
    avcodec_send_frame(m_encoder, nullptr);
    Drain();
  }

  CAviWriteStream* m_target;
  const CompressorEntry* m_codec;
  AVICOMPRESSOPTIONS m_options;
  AVCodecContext* m_encoder = nullptr;
  AVFrame* m_frame = nullptr;
  SwsConverter m_convert{SWS_BICUBIC | SWS_ACCURATE_RND};
  int m_stride = 0;
  bool m_flushed = false;
};

// ---------------------------------------------------------------- reading
// The format frames of a video stream are read in: 24-bit bottom-up DIBs.
BITMAPINFOHEADER Rgb24Header(const CFFmpegInput& in) {
  // biSizeImage comes from the input, the same count CGetFrame uses to size its buffer.
  BITMAPINFOHEADER bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = in.Width();
  bih.biHeight = in.Height();
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biCompression = BI_RGB;
  bih.biSizeImage = static_cast<DWORD>(in.Rgb24FrameBytes());
  return bih;
}

// Keeps the path and one opened input that is used only for file and stream information. Streams
// and frame readers open their own decoders from the path.
class CAviReadFile final : public CComRefCount, public IAVIFile {
 public:
  CAviReadFile(std::string path, std::unique_ptr<CFFmpegInput> input) : m_path(std::move(path)), m_input(std::move(input)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IAVIFile*>(this), iid, IID_IUnknown, object);
  }
  VELMORA_COM_REFCOUNT
  const std::string& Path() const { return m_path; }
  CFFmpegInput* Input() { return m_input.get(); }

 private:
  std::string m_path;
  std::unique_ptr<CFFmpegInput> m_input;  // stream information
};

// A video stream answers only info and format, and passes its input to GetFrame. A sound stream
// decodes to 16-bit PCM (block = channels*2), buffered in m_buffer.
class CAviReadStream final : public CAviStreamBase {
 public:
  CAviReadStream(CAviReadFile* file, bool video, std::unique_ptr<CFFmpegInput> decoder)
      : m_file(file), m_video(video), m_in(std::move(decoder)) {
    m_file->AddRef();
  }
  ~CAviReadStream() override { m_file->Release(); }

  // For sound, dwRate/dwScale equals the sample rate: stereo at 48000 Hz gives block 4 and dwRate
  // 192000.
  HRESULT Info(AVISTREAMINFOA* info) override {
    *info = AVISTREAMINFOA{};
    if (m_video) {
      info->fccType = streamtypeVIDEO;
      info->fccHandler = m_in->VideoCodecTag();
      info->dwScale = static_cast<DWORD>(m_in->FrameRateDen());
      info->dwRate = static_cast<DWORD>(m_in->FrameRateNum());
      info->dwLength = static_cast<DWORD>(m_in->FrameCount());
      info->dwSuggestedBufferSize = static_cast<DWORD>(m_in->Rgb24FrameBytes());
      info->rcFrame = RECT{0, 0, m_in->Width(), m_in->Height()};
      std::snprintf(info->szName, sizeof info->szName, "Video");
    } else {
      const DWORD block = static_cast<DWORD>(m_in->Channels() * 2);
      info->fccType = streamtypeAUDIO;
      info->dwScale = block;
      info->dwRate = block * static_cast<DWORD>(m_in->SampleRate());
      info->dwSampleSize = block;
      info->dwLength = static_cast<DWORD>(m_in->AudioSampleCount());
      info->dwSuggestedBufferSize = block * 4096;
      std::snprintf(info->szName, sizeof info->szName, "Audio");
    }
    // -1 asks for the default quality.
    info->dwQuality = static_cast<DWORD>(-1);
    return S_OK;
  }
  LONG Length() override {
    return static_cast<LONG>(m_video ? m_in->FrameCount() : m_in->AudioSampleCount());
  }
  // Unlike the write stream, a buffer that is too small is refused rather than truncated.
  HRESULT ReadFormat(LONG, LPVOID format, LONG* size) override {
    if (!size) return AVIERR_BADPARAM;
    std::vector<BYTE> bytes;
    if (m_video) {
      BITMAPINFOHEADER bih = Rgb24Header(*m_in);
      bytes.assign(reinterpret_cast<BYTE*>(&bih), reinterpret_cast<BYTE*>(&bih) + sizeof bih);
    } else {
      CMediaType mt;
      m_in->FillAudioType(&mt);
      bytes.assign(mt.pbFormat, mt.pbFormat + mt.cbFormat);
    }
    if (!format) {
      *size = static_cast<LONG>(bytes.size());
      return AVIERR_OK;
    }
    if (*size < static_cast<LONG>(bytes.size())) return AVIERR_BUFFERTOOSMALL;
    std::memcpy(format, bytes.data(), bytes.size());
    *size = static_cast<LONG>(bytes.size());
    return AVIERR_OK;
  }

  // Video frames are read through GetFrame instead. With AVISTREAMREAD_CONVENIENT the count is
  // what is buffered, or what one decoded frame holds. The clamp keeps samples*block inside a
  // LONG: block 4 allows at most 536870911 samples. A null buffer reports only the sizes.
  HRESULT Read(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes, LONG* samplesRead) override {
    if (bytes) *bytes = 0;
    if (samplesRead) *samplesRead = 0;
    if (m_video) return AVIERR_UNSUPPORTED;
    if (start < 0) return AVIERR_BADPARAM;
    const int block = m_in->Channels() * 2;
    if (!Position(start)) return AVIERR_FILEREAD;
    if (samples == AVISTREAMREAD_CONVENIENT) {
      // The convenient block is what one decoded frame holds.
      if (m_buffer.empty() && !Decode()) return AVIERR_OK;
      samples = static_cast<LONG>(m_buffer.size() / block);
    }
    if (samples < 0) return AVIERR_BADPARAM;
    // Counts are the caller's: keep the byte count inside a LONG.
    samples = static_cast<LONG>(std::min<LONGLONG>(samples, 0x7FFFFFFF / block));
    if (!buffer) {
      if (bytes) *bytes = samples * block;
      if (samplesRead) *samplesRead = samples;
      return AVIERR_OK;
    }
    // The count shrinks to what fits: bufferSize 1000 with block 4 gives 250 samples.
    if (bufferSize < samples * block) samples = bufferSize / block;
    auto* out = static_cast<BYTE*>(buffer);
    LONG got = 0;
    while (got < samples) {
      // A failed decode ends the read short; got then reports how many samples were actually
      // delivered.
      if (m_buffer.empty() && !Decode()) break;
      const auto take = std::min<std::size_t>(m_buffer.size() / block, static_cast<std::size_t>(samples - got));
      std::memcpy(out + static_cast<std::size_t>(got) * block, m_buffer.data(), take * block);
      m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(take * block));
      got += static_cast<LONG>(take);
      m_next += static_cast<LONGLONG>(take);
    }
    if (bytes) *bytes = got * block;
    if (samplesRead) *samplesRead = got;
    return AVIERR_OK;
  }

  CFFmpegInput* VideoInput() override { return m_video ? m_in.get() : nullptr; }
  std::string Path() const override { return m_file->Path(); }

 private:
  // Decoded sound before `m_next` is gone; a read elsewhere seeks and decodes up to it.
  bool Position(LONGLONG start) {
    const int block = m_in->Channels() * 2;
    // With m_next 1000, 500 buffered samples and start 1200, the first 200 samples are dropped and
    // no seek is needed.
    if (start == m_next) return true;
    if (start > m_next && start - m_next <= static_cast<LONGLONG>(m_buffer.size() / block)) {
      m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>((start - m_next) * block));
      m_next = start;
      return true;
    }
    m_buffer.clear();
    // The seek is in UNITS. m_next is set to -1 so that Decode places it from the first frame's
    // time; frames that end at or before start are then discarded whole.
    m_in->SeekTo(start * UNITS / m_in->SampleRate());
    m_next = -1;
    while (Decode()) {
      const LONGLONG have = static_cast<LONGLONG>(m_buffer.size() / block);
      if (m_next + have > start) {
        if (start > m_next) {
          m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>((start - m_next) * block));
        }
        m_next = start;
        return true;
      }
      m_buffer.clear();
    }
    m_next = start;
    return true;  // past the end: reads give nothing
  }

  // Appends the next decoded frame; the first frame after a seek places m_next.
  bool Decode() {
    CFFmpegInput::Kind kind;
    std::vector<BYTE> pcm;
    // Frames that yield no PCM are skipped rather than ending the loop.
    while (m_in->NextFrame(false, true, &kind) > 0) {
      if (!m_in->CopyAudio(&pcm) || pcm.empty()) continue;
      // Converts the frame time to a sample index by the inverse of the seek formula.
      if (m_next < 0) m_next = m_in->FrameTime() * m_in->SampleRate() / UNITS;
      m_buffer.insert(m_buffer.end(), pcm.begin(), pcm.end());
      return true;
    }
    return false;
  }

  CAviReadFile* m_file;
  bool m_video;
  std::unique_ptr<CFFmpegInput> m_in;
  std::vector<BYTE> m_buffer;
  // The sample index of the first byte in m_buffer.
  LONGLONG m_next = 0;
};

// Has its own decoder, so frame reads do not disturb the stream. The single DIB buffer is reused,
// so a returned pointer stays valid only until the next Frame call.
class CGetFrame final : public CComRefCount, public IGetFrame {
 public:
  CGetFrame(IAVIStream* stream, std::unique_ptr<CFFmpegInput> input) : m_stream(stream), m_in(std::move(input)) {
    m_stream->AddRef();
    m_dib.resize(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(m_in->Rgb24FrameBytes()));
  }
  ~CGetFrame() override { m_stream->Release(); }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IGetFrame*>(this), iid, IID_IUnknown, object);
  }
  VELMORA_COM_REFCOUNT

  LPVOID Frame(LONG pos) {
    // A frame count of 0 means the length is unknown, so then only negative positions are refused.
    if (pos < 0 || (m_in->FrameCount() > 0 && pos >= m_in->FrameCount())) return nullptr;
    const REFERENCE_TIME target = m_in->FrameToTime(pos);
    if (pos != m_last + 1 || m_last < 0) m_in->SeekTo(target);
    const REFERENCE_TIME half = m_in->TimePerFrame() / 2;
    CFFmpegInput::Kind kind;
    while (m_in->NextFrame(true, false, &kind) > 0) {
      if (m_in->FrameTime() + half <= target) continue;
      const BITMAPINFOHEADER bih = Rgb24Header(*m_in);
      std::memcpy(m_dib.data(), &bih, sizeof bih);
      if (!m_in->CopyVideo(m_dib.data() + sizeof bih, VideoLayout::Rgb24)) return nullptr;
      m_last = pos;
      return m_dib.data();
    }
    // After a failure the next call always seeks.
    m_last = -1;
    return nullptr;
  }

 private:
  IAVIStream* m_stream;
  std::unique_ptr<CFFmpegInput> m_in;
  std::vector<BYTE> m_dib;
  LONG m_last = -1;
};

// Assumes every PAVISTREAM passed in was created by this code.
CAviStreamBase* Stream(PAVISTREAM s) { return static_cast<CAviStreamBase*>(s); }

}  // namespace

}  // namespace dshow

using namespace dshow;

// Nothing to set up; AVIFileOpenA initialises FFmpeg itself.
void AVIFileInit() {}
void AVIFileExit() {}

// Any create or write bit opens a new movie for writing; otherwise the file is opened through
// FFmpeg for reading. On failure *file stays null.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, CLSID*) {
  if (!file || !path) return AVIERR_BADPARAM;
  InitFFmpeg();
  *file = nullptr;
  if (mode & (OF_CREATE | OF_WRITE)) {
    CAviWriteFile* f = nullptr;
    const HRESULT hr = CAviWriteFile::Create(path, &f);
    *file = f;
    return hr;
  }
  std::unique_ptr<CFFmpegInput> input;
  if (FAILED(CFFmpegInput::OpenFile(path, &input))) return AVIERR_FILEOPEN;
  *file = new CAviReadFile(path, std::move(input));
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) { return file ? file->AddRef() : 0; }
ULONG AVIFileRelease(PAVIFILE file) { return file ? file->Release() : 0; }

// Read files have nothing to finish and return 0.
int AVIFileFinish(PAVIFILE file) {
  auto* f = dynamic_cast<CAviWriteFile*>(file);
  return f ? f->Finish() : 0;
}

// Answered only for read files, with zero to two streams.
HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size) {
  if (!file || !info || size < static_cast<LONG>(sizeof(AVIFILEINFOA))) return AVIERR_BADPARAM;
  auto* f = dynamic_cast<CAviReadFile*>(file);
  if (!f) return AVIERR_UNSUPPORTED;
  CFFmpegInput* in = f->Input();
  *info = AVIFILEINFOA{};
  info->dwStreams = (in->HasVideo() ? 1u : 0u) + (in->HasAudio() ? 1u : 0u);
  if (in->HasVideo()) {
    info->dwWidth = static_cast<DWORD>(in->Width());
    info->dwHeight = static_cast<DWORD>(in->Height());
    info->dwScale = static_cast<DWORD>(in->FrameRateDen());
    info->dwRate = static_cast<DWORD>(in->FrameRateNum());
    info->dwLength = static_cast<DWORD>(in->FrameCount());
    info->dwSuggestedBufferSize = static_cast<DWORD>(in->Rgb24FrameBytes());
  }
  std::snprintf(info->szFileType, sizeof info->szFileType, "AVI");
  return AVIERR_OK;
}

// With fccType 0, streams are numbered video first: with both kinds, 0 is video and 1 is sound,
// and with sound alone, 0 is sound. Each stream opens its own decoder, so two streams never share
// a decoding position.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD fccType, LONG param) {
  if (!file || !stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  auto* f = dynamic_cast<CAviReadFile*>(file);
  if (!f) return AVIERR_UNSUPPORTED;
  CFFmpegInput* in = f->Input();
  bool video;
  if (fccType == 0) {
    // Streams by number: video first.
    const int count = (in->HasVideo() ? 1 : 0) + (in->HasAudio() ? 1 : 0);
    if (param < 0 || param >= count) return AVIERR_NODATA;
    video = in->HasVideo() && param == 0;
  } else {
    if (param != 0) return AVIERR_NODATA;
    if (fccType == streamtypeVIDEO && in->HasVideo()) video = true;
    else if (fccType == streamtypeAUDIO && in->HasAudio()) video = false;
    else return AVIERR_NODATA;
  }
  std::unique_ptr<CFFmpegInput> decoder;
  if (FAILED(CFFmpegInput::OpenFile(f->Path(), &decoder))) return AVIERR_FILEREAD;
  *stream = new CAviReadStream(f, video, std::move(decoder));
  return AVIERR_OK;
}

HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info) {
  if (!file || !stream || !info) return AVIERR_BADPARAM;
  *stream = nullptr;
  auto* f = dynamic_cast<CAviWriteFile*>(file);
  if (!f) return AVIERR_READONLY;
  if (info->fccType != streamtypeVIDEO && info->fccType != streamtypeAUDIO) return AVIERR_UNSUPPORTED;
  return f->CreateStream(*info, stream);
}

// The write bits are stripped so the path is always read. The stream holds its own reference on
// the file, so the file stays alive after this Release.
HRESULT AVIStreamOpenFromFileA(PAVISTREAM* stream, LPCSTR path, DWORD fccType, LONG param, UINT mode, CLSID* handler) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  PAVIFILE file = nullptr;
  HRESULT hr = AVIFileOpenA(&file, path, mode & ~static_cast<UINT>(OF_CREATE | OF_WRITE), handler);
  if (FAILED(hr)) return hr;
  hr = AVIFileGetStream(file, stream, fccType, param);
  file->Release();
  return hr;
}

ULONG AVIStreamAddRef(PAVISTREAM stream) { return stream ? stream->AddRef() : 0; }
ULONG AVIStreamRelease(PAVISTREAM stream) { return stream ? stream->Release() : 0; }
// Both return -1 for a null stream.
LONG AVIStreamStart(PAVISTREAM stream) { return stream ? Stream(stream)->Start() : -1; }
LONG AVIStreamLength(PAVISTREAM stream) { return stream ? Stream(stream)->Length() : -1; }

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
  if (!stream || !info || size < static_cast<LONG>(sizeof(AVISTREAMINFOA))) return AVIERR_BADPARAM;
  return Stream(stream)->Info(info);
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG pos, LPVOID format, LONG* size) {
  if (!stream) return AVIERR_BADHANDLE;
  return Stream(stream)->ReadFormat(pos, format, size);
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG pos, LPVOID format, LONG size) {
  if (!stream) return AVIERR_BADHANDLE;
  return Stream(stream)->SetFormat(pos, format, size);
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead) {
  if (!stream) return AVIERR_BADHANDLE;
  return Stream(stream)->Read(start, samples, buffer, bufferSize, bytes, samplesRead);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten) {
  if (!stream) return AVIERR_BADHANDLE;
  return Stream(stream)->Write(start, samples, buffer, bufferSize, flags, samplesWritten, bytesWritten);
}

// Returns pos itself for any in-range position, and -1 otherwise.
LONG AVIStreamFindSample(PAVISTREAM stream, LONG pos, LONG flags) {
  if (!stream) return -1;
  const LONG length = Stream(stream)->Length();
  if (pos < 0 || (length > 0 && pos >= length)) return -1;
  // Frames are decoded exactly from any position, so every sample serves as a key frame.
  (void)flags;
  return pos;
}

// ms = sample*dwScale*1000/dwRate in 64 bits: at 1/25, sample 50 gives 2000 ms.
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample) {
  AVISTREAMINFOA info{};
  if (!stream || FAILED(Stream(stream)->Info(&info)) || info.dwRate == 0) return -1;
  return static_cast<LONG>(static_cast<LONGLONG>(sample) * info.dwScale * 1000 / info.dwRate);
}

// The inverse: 2000 ms at 1/25 gives 2000*25/1000 = 50.
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG milliseconds) {
  AVISTREAMINFOA info{};
  if (!stream || FAILED(Stream(stream)->Info(&info)) || info.dwScale == 0) return -1;
  return static_cast<LONG>(static_cast<LONGLONG>(milliseconds) * info.dwRate / (info.dwScale * 1000LL));
}

// Only write video streams can be compressed. For raw codes the source is returned with an added
// reference, so the caller releases both pointers alike.
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options, CLSID*) {
  if (!compressed || !source || !options) return AVIERR_BADPARAM;
  *compressed = nullptr;
  auto* target = dynamic_cast<CAviWriteStream*>(Stream(source));
  if (!target || target->IsAudio()) return AVIERR_UNSUPPORTED;
  if (IsUncompressed(options->fccHandler)) {
    source->AddRef();
    *compressed = source;
    return AVIERR_OK;
  }
  const CompressorEntry* codec = FindCompressor(options->fccHandler);
  if (!codec) return AVIERR_NOCOMPRESSOR;
  *compressed = new CCompressedStream(target, codec, *options);
  return AVIERR_OK;
}

// Only a null request or 24-bit BI_RGB is accepted, since frames are always delivered in that
// layout.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted) {
  if (!stream) return nullptr;
  CFFmpegInput* in = Stream(stream)->VideoInput();
  if (!in) return nullptr;
  if (wanted && (wanted->biBitCount != 24 || wanted->biCompression != BI_RGB)) return nullptr;
  std::unique_ptr<CFFmpegInput> decoder;
  if (FAILED(CFFmpegInput::OpenFile(Stream(stream)->Path(), &decoder))) return nullptr;
  return new CGetFrame(stream, std::move(decoder));
}

// Assumes the handle came from AVIStreamGetFrameOpen.
LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG pos) {
  return frames ? static_cast<CGetFrame*>(frames)->Frame(pos) : nullptr;
}

HRESULT AVIStreamGetFrameClose(PGETFRAME frames) {
  if (frames) frames->Release();
  return AVIERR_OK;
}

void SetAVISaveOptionsHook(AVISaveOptionsHook hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hook = std::move(hook);
}

// Uncompressed frames are always listed first, followed by each compressor whose encoder exists.
std::vector<AVICompressorInfo> AVIGetCompressors() {
  std::vector<AVICompressorInfo> list{{comptypeDIB, "Full frames (uncompressed)"}};
  for (const CompressorEntry& c : kCompressors)
    if (avcodec_find_encoder(c.codec)) list.push_back({Fourcc(c.fcc), c.name});
  return list;
}

// Prefers Motion JPEG, then FFV1, and falls back to uncompressed frames.
DWORD AVIDefaultCompressor() {
  if (FindCompressor(Fourcc("MJPG"))) return Fourcc("MJPG");
  if (FindCompressor(Fourcc("FFV1"))) return Fourcc("FFV1");
  return comptypeDIB;
}

// Fills in defaults for each video stream: the default compressor and quality 7500. Other streams
// get only fccType. If the hook declines, the result is FALSE, and streams already handled keep
// AVICOMPRESSF_VALID.
BOOL AVISaveOptions(HWND window, UINT flags, int streams, PAVISTREAM* stream, LPAVICOMPRESSOPTIONS* options) {
  if (streams <= 0 || !stream || !options) return FALSE;
  AVISaveOptionsHook hook;
  {
    std::lock_guard<std::mutex> lock(g_hookLock);
    hook = g_hook;
  }
  for (int i = 0; i < streams; ++i) {
    if (!options[i]) return FALSE;
    AVICOMPRESSOPTIONS& o = *options[i];
    AVISTREAMINFOA info{};
    // A null stream leaves fccType 0 and is treated as video.
    if (stream[i]) AVIStreamInfoA(stream[i], &info, sizeof info);
    o.fccType = info.fccType ? info.fccType : streamtypeVIDEO;
    if (o.fccType != streamtypeVIDEO) continue;
    if (o.fccHandler == 0) o.fccHandler = AVIDefaultCompressor();
    if (o.dwQuality == 0) o.dwQuality = 7500;
    if (hook) {
      if (!hook(window, flags, &o)) return FALSE;
    }
    o.dwFlags |= AVICOMPRESSF_VALID;
  }
  return TRUE;
}

// Frees and clears lpFormat and lpParms, so calling again on the same options frees nothing twice.
HRESULT AVISaveOptionsFree(int streams, LPAVICOMPRESSOPTIONS* options) {
  if (!options) return AVIERR_BADPARAM;
  for (int i = 0; i < streams; ++i) {
    if (!options[i]) continue;
    CoTaskMemFree(options[i]->lpFormat);
    CoTaskMemFree(options[i]->lpParms);
    options[i]->lpFormat = nullptr;
    options[i]->lpParms = nullptr;
    options[i]->cbFormat = options[i]->cbParms = 0;
  }
  return AVIERR_OK;
}
