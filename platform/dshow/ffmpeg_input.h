// One opened media file or device read through FFmpeg: its video and audio streams, decoding,
// seeking and the conversions to the sample layouts of this layer (internal to the layer).
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dshow/streams.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct AVRational;

namespace dshow {

enum class VideoLayout { Rgb24, Iyuv };
class CFileIO;
struct FrameIndex;
struct JumpPoint;
class MpegNumbering;
class SwsConverter;

// Devices registered and FFmpeg's own messages quiet (errors only), once a process.
void InitFFmpeg();

class CFFmpegInput {
 public:
  ~CFFmpegInput();
  CFFmpegInput(const CFFmpegInput&) = delete;
  CFFmpegInput& operator=(const CFFmpegInput&) = delete;

  // A file by its UTF-8 path; VFW_E_NOT_FOUND when missing, VFW_E_UNKNOWN_FILE_TYPE when
  // FFmpeg cannot read it or it holds neither usable video nor audio, E_ACCESSDENIED (with a
  // line in FFmpeg's log) when it is a playlist, concat list or other kind of file that would
  // make FFmpeg open further files or addresses: only the named file itself is read.
  static HRESULT OpenFile(const std::string& path, std::unique_ptr<CFFmpegInput>* out);
  // A live device through libavdevice ("v4l2" and "/dev/video0", "lavfi" and a filter graph).
  static HRESULT OpenDevice(const std::string& format, const std::string& url, std::unique_ptr<CFFmpegInput>* out);

  bool IsLive() const { return m_live; }
  bool HasVideo() const { return m_videoIndex >= 0; }
  bool HasAudio() const { return m_audioIndex >= 0; }

  // Video: size, the layout samples carry, time per frame (100 ns), frame count of files.
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  VideoLayout Layout() const { return m_layout; }
  REFERENCE_TIME TimePerFrame() const { return m_timePerFrame; }
  LONGLONG FrameCount() const { return m_frameCount; }
  REFERENCE_TIME Duration() const { return m_duration; }
  // Bytes of one frame in the sample layout (rows of DWORD-aligned stride for RGB24).
  LONG FrameBytes() const;
  // Frame number <-> media time with the movie's frame rate, rounded to nearest.
  REFERENCE_TIME FrameToTime(LONGLONG frame) const;
  LONGLONG TimeToFrame(REFERENCE_TIME time) const;
  void FillVideoType(CMediaType* type) const;

  // Audio: PCM 16 bits, at most two channels, the source's rate.
  int Channels() const { return m_channels; }
  int SampleRate() const { return m_sampleRate; }
  void FillAudioType(CMediaType* type) const;

  // Seeks so that decoding restarts at or before `time` (media time): a demuxer that lands past
  // it is sent further back, or to the start, until the first frame decoded is not later than
  // `time`. With `videoOnly` a target at the last decoded frame replays it, and one shortly
  // after it decodes on without seeking: stepping through a movie a frame at a time then
  // costs one decode a frame, not a whole group of pictures.
  bool SeekTo(REFERENCE_TIME time, bool videoOnly = false);
  enum class Kind { None, Video, Audio };
  // Decodes the next frame of the wanted kinds: 1 with `kind` set, 0 at the end, < 0 on error.
  // Video frames of a file follow one another at its frame rate, as FFmpeg's constant-rate output
  // has them: frame k is the picture shown at its time, the one before repeated where the file
  // has none of its own (a varying rate), up to FrameCount().
  int NextFrame(bool wantVideo, bool wantAudio, Kind* kind);
  // Media time of the frame NextFrame returned last (first sample for audio).
  REFERENCE_TIME FrameTime() const { return m_frameTime; }
  // Converts the last video frame into `dst` (FrameBytes() bytes, bottom-up for RGB24).
  bool CopyVideo(BYTE* dst) { return CopyVideo(dst, m_layout); }
  bool CopyVideo(BYTE* dst, VideoLayout layout);
  LONG Rgb24FrameBytes() const;
  int FrameRateNum() const { return m_frNum; }
  int FrameRateDen() const { return m_frDen; }
  DWORD VideoCodecTag() const { return m_videoTag; }
  // Samples (per channel) of the audio stream, from the container.
  LONGLONG AudioSampleCount() const { return m_audioSamples; }
  // Converts the last audio frame to interleaved 16-bit PCM.
  bool CopyAudio(std::vector<BYTE>* pcm);

  // Interrupts a blocking device read (Stop of a live source).
  void SetInterrupt(std::atomic<bool>* flag) { m_interrupt = flag; }

 private:
  CFFmpegInput() = default;
  HRESULT Setup(const std::string& path);
  bool OpenDecoder(int index, AVCodecContext** ctx);
  // Frame count and key frame times from a scan of the video packets, for containers whose
  // header count is missing or an estimate; E_ABORT when the thread's work is stopped before
  // the scan is whole (nothing is kept of it).
  HRESULT IndexFrames(const std::string& path);
  void SetRate(AVRational rate);
  // Rate and count from the AVI index read at open (`listed` entries of the video stream).
  void UseChunkIndex(int listed);
  // Rate and count of a stream whose pictures follow one another at a varying pace, from the
  // container's index of every picture.
  void UseTypicalRate();
  // Takes the rate of pictures that typically follow one another at `interval` seconds where it
  // differs from the one found; true when it did.
  bool PreferTypicalRate(double interval);
  // The stream time a stream's media time 0 stands at.
  int64_t StreamStart(int index) const;
  // An AVI chunk's place among the index's chunks that hold data, which is the number FFmpeg's
  // decode gives the picture it brings out (an empty chunk brings out none).
  LONGLONG ChunkPlace() const;
  bool SeekStream(REFERENCE_TIME time);
  bool SeekStart();
  // Decodes up to the first video frame after a seek; true when it is not later than `time` and
  // decoded whole (it is replayed by the next NextFrame either way).
  bool LandedAtOrBefore(REFERENCE_TIME time);
  void ResetAfterSeek(bool fromStart);
  // The index's latest jump point at or before the picture, not yet failed; null when none.
  const JumpPoint* JumpFor(LONGLONG frame) const;
  // Seeks to the jump point and decodes its picture, which the next NextFrame replays; false
  // when it is not found there as indexed (the point is then not tried again).
  bool JumpTo(const JumpPoint& jump, REFERENCE_TIME time);
  void SendVideo();
  void KeepAudio();
  // The next packet: audio kept while a seek was checked first, then the file's.
  int ReadPacket();
  // Hands out the decoded picture in m_frame at m_frameTime as the next video frame; a gap
  // before it is filled first with the picture before (see RepeatShown).
  int ShowPicture(Kind* kind);
  // The last picture handed out again as the next frame number, as a constant-rate output
  // repeats a picture until the next one is due.
  int RepeatShown(Kind* kind);
  // m_frame, at m_frameTime, becomes the frame NextFrame returns.
  int HandOutVideo(Kind* kind);
  // The picture held back behind a gap, or a repeat while the gap lasts; 0 when none is held.
  int ShowHeld(Kind* kind);
  void ClearPending();

  std::unique_ptr<CFileIO> m_file;  // what a file's m_fmt reads; outlives it
  AVFormatContext* m_fmt = nullptr;
  AVCodecContext* m_vdec = nullptr;
  AVCodecContext* m_adec = nullptr;
  AVFrame* m_frame = nullptr;
  AVPacket* m_packet = nullptr;
  std::unique_ptr<SwsConverter> m_convert;
  SwrContext* m_swr = nullptr;
  int m_swrInRate = 0, m_swrInFormat = -1;
  unsigned long long m_swrInLayout = 0;
  int m_videoIndex = -1, m_audioIndex = -1;
  bool m_live = false;
  bool m_eof = false;
  bool m_videoDrained = false, m_audioDrained = false;
  int m_width = 0, m_height = 0;
  VideoLayout m_layout = VideoLayout::Rgb24;
  int m_frNum = 30, m_frDen = 1;
  REFERENCE_TIME m_timePerFrame = 333333;
  LONGLONG m_frameCount = 0;
  REFERENCE_TIME m_duration = 0;
  int m_channels = 0, m_sampleRate = 0;
  LONGLONG m_audioSamples = 0;
  DWORD m_videoTag = 0;
  REFERENCE_TIME m_frameTime = 0;
  // Containers without presentation times (AVI): pictures are numbered by the decoding place of
  // the packet that brought each one out, less the decoder's reordering delay.
  bool m_decodeOrder = false;
  bool m_chunkIndex = false;           // the AVI's own index lists every chunk: seeks go by place
  int64_t m_videoStart = 0;            // stream time of the video's media time 0
  LONGLONG m_lastDecoded = -1;         // frame number of the last packet decoded
  LONGLONG m_drainedPictures = 0;      // pictures the decoder gave out since it was told the end
  struct FrameFree {
    void operator()(AVFrame* f) const;
  };
  std::unique_ptr<AVFrame, FrameFree> m_shown;  // the last video frame handed out
  std::unique_ptr<AVFrame, FrameFree> m_ahead;  // a picture held back while a gap before it is filled
  LONGLONG m_shownNumber = -1;         // frame number of m_shown; -1 before the first since the seek
  LONGLONG m_aheadNumber = -1;
  bool m_lastVideoValid = false;  // m_frame holds the video frame of m_lastVideoTime
  REFERENCE_TIME m_lastVideoTime = 0;
  bool m_replay = false;
  bool m_holdAudio = false;            // while a seek is checked
  bool m_needKey = false;              // after a seek, video packets before a key frame are dropped
  bool m_damageSeen = false;           // the video decoder met damaged data since the last seek
  // Pictures decoded since the start, for streams whose time stamps are not trusted; -1 else.
  LONGLONG m_pictureCount = -1;
  // Time of the last picture since the seek; INT64_MIN (FFmpeg's "no time") before the first.
  long long m_videoClock = INT64_MIN;
  // After a jump, pictures are numbered from their own headers (carried through the decoder as
  // their time stamps); those numbered below the floor lead the jump's picture and are dropped.
  std::unique_ptr<MpegNumbering> m_numbering;
  LONGLONG m_numberFloor = 0;
  std::vector<bool> m_jumpFailed;
  std::deque<AVPacket*> m_pending;     // audio read while a seek was checked, played next
  std::shared_ptr<const FrameIndex> m_index;  // null: the header's count is trusted
  std::atomic<bool>* m_interrupt = nullptr;
  static int InterruptCallback(void* opaque);
};

}  // namespace dshow
