/*
 * Runs a CFFmpegInput as a graph source. Each CSourceOutputPin offers the input's single media
 * type for its stream. A file paused from stopped cues one video frame on the calling thread. Run
 * starts a thread in StreamLoop that decodes, stamps samples relative to the segment start and
 * delivers them until end of stream or stop. StopStreaming flushes downstream before joining that
 * thread, and SetPositions stops and restarts streaming around a position change. m_current and
 * m_segStop are shared by the seeking methods, Cue and the thread, and for files the thread moves
 * m_current forward as it delivers.
 */
#include "dshow/source_filter.h"

#include <chrono>
#include <cstring>

namespace dshow {

// Output pin with exactly one media type, read from the input at each call; m_eos and m_delivered
// are per-run flags that StartStreaming resets and StreamLoop sets.
class CSourceOutputPin final : public CBaseOutputPin {
 public:
  CSourceOutputPin(CMediaSourceFilter* filter, CCritSec* lock, LPCWSTR name, bool video)
      : CBaseOutputPin("Source pin", filter, lock, nullptr, name), m_video(video), m_source(filter) {}
  HRESULT CheckMediaType(const CMediaType* type) override {
    CMediaType mine;
    GetMediaType(0, &mine);
    // Only major type and subtype are compared, so a type whose format block differs from the
    // input's is still accepted.
    return (type->majortype == mine.majortype && type->subtype == mine.subtype) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (position != 0) return VFW_S_NO_MORE_ITEMS;
    if (m_video) m_source->Input()->FillVideoType(type);
    else m_source->Input()->FillAudioType(type);
    return S_OK;
  }
  bool IsVideo() const { return m_video; }
  bool m_eos = false;
  bool m_delivered = false;

 private:
  bool m_video;
  CMediaSourceFilter* m_source;
};

CMediaSourceFilter::CMediaSourceFilter(std::unique_ptr<CFFmpegInput> input)
    : CBaseFilter("Media source", nullptr, &m_lock, CLSID_VelmoraMediaSource),
      m_input(std::move(input)),
      m_timeFormat(TIME_FORMAT_MEDIA_TIME) {
  const bool live = m_input->IsLive();
  if (m_input->HasVideo())
    m_videoPin = std::make_unique<CSourceOutputPin>(this, &m_lock, live ? u"Capture" : u"Output", true);
  if (m_input->HasAudio())
    m_audioPin = std::make_unique<CSourceOutputPin>(this, &m_lock, m_videoPin ? u"Audio" : u"Output", false);
  // The stop position starts at the input's full duration.
  m_segStop = m_input->Duration();
}

CMediaSourceFilter::~CMediaSourceFilter() { StopStreaming(); }

HRESULT CMediaSourceFilter::QueryInterface(REFIID iid, void** object) { return CBaseFilter::QueryInterface(iid, object); }

HRESULT CMediaSourceFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  // Live inputs do not answer for IMediaSeeking at all.
  if (iid == IID_IMediaSeeking && !m_input->IsLive()) {
    *object = static_cast<IMediaSeeking*>(this);
    AddRef();
    return S_OK;
  }
  return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

int CMediaSourceFilter::GetPinCount() { return (m_videoPin ? 1 : 0) + (m_audioPin ? 1 : 0); }

CBasePin* CMediaSourceFilter::GetPin(int n) {
  // Pins are ordered video then audio, so index 0 is the video pin when there is one and the audio
  // pin otherwise.
  if (n == 0) return m_videoPin ? static_cast<CBasePin*>(m_videoPin.get()) : m_audioPin.get();
  if (n == 1 && m_videoPin) return m_audioPin.get();
  return nullptr;
}

HRESULT CMediaSourceFilter::Stop() {
  StopStreaming();
  return CBaseFilter::Stop();
}

HRESULT CMediaSourceFilter::Pause() {
  // The old state is read before CBaseFilter::Pause overwrites it.
  const bool fromStopped = m_State == State_Stopped;
  // Pausing from running ends the thread and leaves m_current at the last delivered time, so a
  // later Run resumes there.
  if (m_State == State_Running) StopStreaming();
  CBaseFilter::Pause();
  // Only a file going from stopped to paused is cued, so a paused renderer gets one frame to show.
  if (fromStopped && !m_input->IsLive()) Cue();
  return S_OK;
}

HRESULT CMediaSourceFilter::Run(REFERENCE_TIME start) {
  // Run while running neither restarts the thread nor changes the start time.
  if (m_State == State_Running) return S_OK;
  CBaseFilter::Run(start);
  StartStreaming();
  return S_OK;
}

// True when there is no audio pin or it is unconnected; SeekTo receives it so the input can seek
// by video alone.
bool CMediaSourceFilter::VideoOnly() const { return !(m_audioPin && m_audioPin->IsConnected()); }

void CMediaSourceFilter::Cue() {
  // Nothing is cued without a connected video pin.
  if (!m_videoPin || !m_videoPin->IsConnected()) return;
  m_input->SeekTo(m_current, VideoOnly());
  const REFERENCE_TIME half = m_input->TimePerFrame() / 2;
  CFFmpegInput::Kind kind;
  // Frames whose later half does not pass the position are skipped: with TimePerFrame 400000 and
  // m_current 900000, a frame at 600000 is skipped (600000 + 200000 <= 900000) and one at 800000
  // is delivered.
  while (m_input->NextFrame(true, false, &kind) > 0) {
    const REFERENCE_TIME t = m_input->FrameTime();
    if (t + half <= m_current) continue;
    const LONG bytes = m_input->FrameBytes();
    IMediaSample* sample = m_videoPin->NewSample(bytes);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (m_input->CopyVideo(data)) {
      // The cued frame is stamped at 0, the start of the segment, one frame long.
      REFERENCE_TIME s = 0, e = m_input->TimePerFrame();
      sample->SetTime(&s, &e);
      m_videoPin->Deliver(sample);
    }
    // The sample is released whether or not CopyVideo succeeded; the loop ends after the first
    // frame that passes the skip test.
    sample->Release();
    break;
  }
}

void CMediaSourceFilter::StartStreaming() {
  // Any earlier thread is flushed and joined first, so one thread at most reads the input.
  StopStreaming();
  // A file resumes decoding at m_current; a device continues from where it is.
  if (!m_input->IsLive()) m_input->SeekTo(m_current, VideoOnly());
  for (CSourceOutputPin* pin : {m_videoPin.get(), m_audioPin.get()}) {
    if (!pin) continue;
    // Unconnected pins start at end of stream, so the loop never decodes for them.
    pin->m_eos = !pin->IsConnected();
    pin->m_delivered = false;
    // Each connected pin is sent the segment in media time before any sample.
    if (pin->IsConnected()) pin->DeliverNewSegment(m_current, m_segStop, 1.0);
  }
  // -1 means no device stamp has been seen yet in this run.
  m_liveBase = -1;
  m_stop = false;
  // Only a device read can block for long; a file read is left whole, so that decoding can go
  // on from where it stopped.
  if (m_input->IsLive()) m_input->SetInterrupt(&m_stop);
  // The thread starts last, after the flags and the segment are set.
  m_thread = std::thread([this] { StreamLoop(); });
}

void CMediaSourceFilter::StopStreaming() {
  if (!m_thread.joinable()) return;
  // The flag is set before the flush, so the checks after NextFrame and in the pacing wait see it.
  m_stop = true;
  // Renderers waiting for a sample's time give up while flushing, so the thread can end.
  for (CSourceOutputPin* pin : {m_videoPin.get(), m_audioPin.get()})
    if (pin && pin->IsConnected()) pin->DeliverBeginFlush();
  // EndFlush comes after the join, so downstream leaves flushing only once nothing more will be
  // delivered.
  m_thread.join();
  for (CSourceOutputPin* pin : {m_videoPin.get(), m_audioPin.get()})
    if (pin && pin->IsConnected()) pin->DeliverEndFlush();
  // Detaches the stop flag from the input until the next live run sets it again.
  m_input->SetInterrupt(nullptr);
}

void CMediaSourceFilter::StreamLoop() {
  const bool live = m_input->IsLive();
  // Segment bounds are copied once; SetPositions changes them only while the thread is stopped.
  const REFERENCE_TIME segStart = m_current;
  const REFERENCE_TIME segStop = m_segStop;
  const REFERENCE_TIME tpf = m_input->TimePerFrame();
  std::vector<BYTE> pcm;
  while (!m_stop) {
    const bool wantVideo = m_videoPin && !m_videoPin->m_eos;
    const bool wantAudio = m_audioPin && !m_audioPin->m_eos;
    // The loop ends once every pin has reached end of stream.
    if (!wantVideo && !wantAudio) break;
    CFFmpegInput::Kind kind;
    const int r = m_input->NextFrame(wantVideo, wantAudio, &kind);
    if (m_stop) break;
    // End of input or a read failure ends every pin still open.
    if (r <= 0) {
      for (CSourceOutputPin* pin : {m_videoPin.get(), m_audioPin.get()})
        if (pin && !pin->m_eos) {
          pin->m_eos = true;
          pin->DeliverEndOfStream();
        }
      break;
    }
    const REFERENCE_TIME t = m_input->FrameTime();
    if (kind == CFFmpegInput::Kind::Video) {
      CSourceOutputPin* pin = m_videoPin.get();
      REFERENCE_TIME sampleStart;
      if (live) {
        // The first device stamp of a run becomes time 0: stamps 5000000 and 5400000 give samples
        // at 0 and 400000.
        if (m_liveBase < 0) m_liveBase = t;
        sampleStart = t - m_liveBase;
        // A device that delivers faster than real time (a test source) is held to its clock.
        const REFERENCE_TIME wait = sampleStart - (DShowReferenceTime() - m_tStart);
        if (wait > 0) {
          const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(wait / 10);
          while (!m_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          if (m_stop) break;
        }
      } else {
        // Same half-frame skip as in Cue.
        if (t + tpf / 2 <= segStart) continue;
        // A frame at or past the stop ends the stream only after one frame has gone out, so a seek
        // near the end still shows a frame.
        if (pin->m_delivered && t >= segStop) {
          pin->m_eos = true;
          pin->DeliverEndOfStream();
          continue;
        }
        sampleStart = t - segStart;
        // A frame up to half a frame before the segment start is stamped at 0.
        if (sampleStart < 0) sampleStart = 0;
      }
      IMediaSample* sample = pin->NewSample(m_input->FrameBytes());
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      if (m_input->CopyVideo(data)) {
        REFERENCE_TIME end = sampleStart + tpf;
        sample->SetTime(&sampleStart, &end);
        // The first sample of each run is marked as a discontinuity.
        sample->SetDiscontinuity(!pin->m_delivered);
        pin->m_delivered = true;
        // m_current follows delivered frames so that Pause and a later Run resume here.
        if (!live) m_current = t;
        pin->Deliver(sample);
      }
      sample->Release();
      // The next frame would start at the stop position: end here rather than decode it.
      if (!live && !m_stop && t + tpf >= segStop) {
        pin->m_eos = true;
        pin->DeliverEndOfStream();
      }
    } else if (kind == CFFmpegInput::Kind::Audio) {
      CSourceOutputPin* pin = m_audioPin.get();
      if (!m_input->CopyAudio(&pcm) || pcm.empty()) continue;
      // Two bytes per channel per sample frame, so a stereo block is 4 bytes.
      const int block = m_input->Channels() * 2;
      const int rate = m_input->SampleRate();
      std::size_t first = 0, count = pcm.size() / block;
      REFERENCE_TIME start = t;
      if (start < segStart) {
        // Sample frames before the segment start are cut: at 48000 Hz a buffer starting 100000 (10
        // ms) early loses 480, and the rest is stamped at segStart; a buffer wholly before the
        // start is skipped.
        const auto skip = static_cast<std::size_t>((segStart - start) * rate / UNITS);
        if (skip >= count) continue;
        first = skip;
        count -= skip;
        start = segStart;
      }
      // As with video, the end is reported only after something was delivered.
      if (start >= segStop && pin->m_delivered) {
        pin->m_eos = true;
        pin->DeliverEndOfStream();
        continue;
      }
      const REFERENCE_TIME room = segStop - start;
      // Sample frames that fit before the stop, rounded up; when the stop is not after start, one
      // is kept. Room 50000 at 48000 Hz gives (2400000000 + 9999999) / 10000000 = 240.
      const auto maxCount = static_cast<std::size_t>(room > 0 ? (room * rate + UNITS - 1) / UNITS : 1);
      if (count > maxCount) count = maxCount;
      IMediaSample* sample = pin->NewSample(static_cast<LONG>(count * block));
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      std::memcpy(data, pcm.data() + first * block, count * block);
      REFERENCE_TIME s = start - segStart;
      // 480 sample frames at 48000 Hz last 480 * UNITS / 48000 = 100000.
      REFERENCE_TIME e = s + static_cast<REFERENCE_TIME>(count) * UNITS / rate;
      sample->SetTime(&s, &e);
      pin->m_delivered = true;
      // Audio moves the position only when the file has no video pin.
      if (!m_videoPin) m_current = start;
      pin->Deliver(sample);
      sample->Release();
    }
  }
}

LONGLONG CMediaSourceFilter::ToFormat(REFERENCE_TIME t, const GUID& format) const {
  // Any format other than frames is taken as media time and passed through.
  return format == TIME_FORMAT_FRAME ? m_input->TimeToFrame(t) : t;
}

REFERENCE_TIME CMediaSourceFilter::FromFormat(LONGLONG v, const GUID& format) const {
  return format == TIME_FORMAT_FRAME ? m_input->FrameToTime(v) : v;
}

HRESULT CMediaSourceFilter::GetCapabilities(DWORD* capabilities) {
  if (!capabilities) return E_POINTER;
  *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                  AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
  return S_OK;
}

HRESULT CMediaSourceFilter::IsFormatSupported(const GUID* format) {
  if (!format) return E_POINTER;
  if (*format == TIME_FORMAT_MEDIA_TIME) return S_OK;
  if (*format == TIME_FORMAT_FRAME && m_input->HasVideo()) return S_OK;
  return S_FALSE;
}

HRESULT CMediaSourceFilter::SetTimeFormat(const GUID* format) {
  if (IsFormatSupported(format) != S_OK) return E_INVALIDARG;
  m_timeFormat = *format;
  return S_OK;
}

HRESULT CMediaSourceFilter::GetTimeFormat(GUID* format) {
  if (!format) return E_POINTER;
  *format = m_timeFormat;
  return S_OK;
}

HRESULT CMediaSourceFilter::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  // In frame format the input's frame count is used when it knows one; otherwise the duration is
  // converted.
  if (m_timeFormat == TIME_FORMAT_FRAME && m_input->FrameCount() > 0) *duration = m_input->FrameCount();
  else *duration = ToFormat(m_input->Duration(), m_timeFormat);
  return S_OK;
}

HRESULT CMediaSourceFilter::GetStopPosition(LONGLONG* stop) {
  if (!stop) return E_POINTER;
  *stop = ToFormat(m_segStop, m_timeFormat);
  return S_OK;
}

HRESULT CMediaSourceFilter::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  *current = ToFormat(m_current, m_timeFormat);
  return S_OK;
}

HRESULT CMediaSourceFilter::GetPositions(LONGLONG* current, LONGLONG* stop) {
  if (current) GetCurrentPosition(current);
  if (stop) GetStopPosition(stop);
  return S_OK;
}

HRESULT CMediaSourceFilter::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const bool running = m_State == State_Running;
  // The thread is stopped during the change so it never reads half-updated positions; a paused
  // filter only updates the values and is not cued again.
  if (running) StopStreaming();
  const DWORD curMode = currentFlags & AM_SEEKING_PositioningBitsMask;
  if (current && curMode != AM_SEEKING_NoPositioning) {
    REFERENCE_TIME t = FromFormat(*current, m_timeFormat);
    if (curMode == AM_SEEKING_RelativePositioning) t += m_current;
    // Results below 0 clamp to 0: relative -5000000 from 3000000 gives 0.
    m_current = t < 0 ? 0 : t;
  }
  const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
  if (stop && stopMode != AM_SEEKING_NoPositioning) {
    REFERENCE_TIME t = FromFormat(*stop, m_timeFormat);
    // A relative stop adds to the old stop, an incremental stop to the current position as just
    // set.
    if (stopMode == AM_SEEKING_RelativePositioning) t += m_segStop;
    else if (stopMode == AM_SEEKING_IncrementalPositioning) t += m_current;
    m_segStop = t;
  }
  // Restarting seeks the input to the new m_current and sends a new segment to each connected pin.
  if (running) StartStreaming();
  return S_OK;
}

}  // namespace dshow
