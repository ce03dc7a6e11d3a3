// The source filter of this layer: a file (demuxed and decoded by FFmpeg) or a live device,
// with one output pin per usable stream and a streaming thread that pushes decoded samples
// downstream (internal to the layer).
#pragma once

#include <memory>
#include <thread>

#include "dshow/ffmpeg_input.h"
#include "dshow/streams.h"

namespace dshow {

class CSourceOutputPin;

class CMediaSourceFilter final : public CBaseFilter, public IMediaSeeking {
 public:
  // Takes the opened input; pin names: "Output" for the first stream of a file ("Audio" for
  // its audio beside video), "Capture" for a device.
  explicit CMediaSourceFilter(std::unique_ptr<CFFmpegInput> input);
  ~CMediaSourceFilter() override;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  VELMORA_COM_REFCOUNT
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;

  // IMediaSeeking (files only)
  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;

  CFFmpegInput* Input() const { return m_input.get(); }

 private:
  void StartStreaming();
  void StopStreaming();
  void StreamLoop();
  // Delivers the frame at the current position to the video pin on the calling thread.
  void Cue();
  bool VideoOnly() const;
  LONGLONG ToFormat(REFERENCE_TIME t, const GUID& format) const;
  REFERENCE_TIME FromFormat(LONGLONG v, const GUID& format) const;

  CCritSec m_lock;
  std::unique_ptr<CFFmpegInput> m_input;
  std::unique_ptr<CSourceOutputPin> m_videoPin;
  std::unique_ptr<CSourceOutputPin> m_audioPin;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  GUID m_timeFormat;
  std::atomic<REFERENCE_TIME> m_current{0};  // media time of the position
  REFERENCE_TIME m_segStop = 0;   // stop position
  REFERENCE_TIME m_liveBase = -1; // first device time stamp of a run
};

}  // namespace dshow
