// Sound input of the engine: the latest 1024 mono 16-bit samples at 44100 Hz, from a capture
// device read by a worker thread, or during movie export from the WAVE sound track at the export
// time; and from them the level word and the spectrum that layers follow.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QelSoundCaptureManager_SoundAdapter.h"
#include "dsound/dsound.h"
#include "mfc/carray.h"
#include "mfc/cstring.h"
#include "win/types.h"

class CQelRenderEngine;
class CQelLogger;
class CQelFFT;
class CQelWaveFile;

class CQelSoundCaptureManager {
 public:
  static constexpr int kFormatCount = 16;
  static constexpr int kUsedFormat = 13;  // 44100 Hz, 16-bit, mono
  static constexpr int kNotifyCount = 16;
  static constexpr int kSampleCount = 1024;
  static constexpr int kSpectrumCount = 512;

  CQelSoundCaptureManager();
  virtual ~CQelSoundCaptureManager();

  // The list gets one entry per device, the primary device first. The entries belong to the
  // manager and live until the next enumeration or the manager's end.
  HRESULT GetEnumAdapter(CArray<CQelSoundCaptureManager_SoundAdapter*>& list);
  HRESULT Initialization(CQelRenderEngine* engine, CQelLogger* logger, GUID* device);
  HRESULT ScanAvailableInputFormats();
  HRESULT SetBufferFormats(WAVEFORMATEX* format);
  HRESULT CaptureStart();
  HRESULT CaptureStop();
  HRESULT GetCaptureData();
  bool IsOkCapture() const;

  void SetThreadLoop(bool loop);
  bool IsThreadLoop() const { return m_bThreadLoop; }
  HANDLE GetNotificationEvent() const { return m_hNotificationEvent; }
  HANDLE GetStopEvent() const { return m_hStopEvent; }

  void SetSoundCaptureLevel(float level) { m_fCaptureLevel = level; }
  void SetSoundTrackPath(const char* path);
  // Silence in place of the latest captured block.
  void ClearSampleBuffer();
  static HRESULT IsWaveFile(const char* path);
  // The same, with why a file that opened is refused, in the log's words (one that does not open
  // leaves its reason as the thread's last open failure, asked first).
  static HRESULT IsWaveFile(const char* path, std::string& refusal);

  HRESULT GetSoundInformation(float time, WORD& level, float* spectrum, short* samples);
  HRESULT GetCaptureDataFromSoundTrack(float time, short* samples);

  // Entry i of the format table: rate {8000, 11025, 22050, 44100}[i / 4]; i % 4: 8-bit mono,
  // 16-bit mono, 8-bit stereo, 16-bit stereo.
  static WAVEFORMATEX GetInputFormat(int index);

 private:
  static void ThreadProc(CQelSoundCaptureManager* manager);
  void ReleaseCapture();
  HRESULT ReadTrack(float time, short* samples);

  std::atomic<CQelRenderEngine*> m_pEngine{nullptr};
  IDirectSoundCapture* m_pDSCapture = nullptr;
  IDirectSoundCaptureBuffer* m_pDSCBuffer = nullptr;
  IDirectSoundNotify* m_pDSNotify = nullptr;
  bool m_bAvailableFormats[kFormatCount] = {};
  std::atomic<bool> m_bThreadLoop{false};
  std::atomic<bool> m_bCopying{false};
  DWORD m_dwNotifySize = 0;
  DWORD m_dwNextCaptureOffset = 0;
  DWORD m_dwCaptureBufferSize = 0;
  WAVEFORMATEX m_wfxInput{};
  HANDLE m_hStopEvent = nullptr;
  HANDLE m_hNotificationEvent = nullptr;
  DSBPOSITIONNOTIFY m_aPosNotify[kNotifyCount] = {};
  short m_sSampleBuffer[kSampleCount] = {};
  float m_fWindow[kSampleCount] = {};
  std::atomic<float> m_fCaptureLevel{30000.0f};
  std::unique_ptr<CQelFFT> m_pFFT;
  CString m_strSoundTrackPath;
  std::unique_ptr<CQelWaveFile> m_pWaveFile;
  std::uint64_t m_dwTrackPosition = 0;

  std::thread m_thread;
  // The capture objects, shared by the main thread (set-up, stop) and the worker.
  std::mutex m_csCapture;
  // The sample buffer: the worker stores whole blocks, the render thread takes whole blocks.
  std::mutex m_csSamples;
  // The sound track, set from the main thread, read by the render thread.
  std::mutex m_csTrack;
  std::vector<std::unique_ptr<CQelSoundCaptureManager_SoundAdapter>> m_adapters;
};
