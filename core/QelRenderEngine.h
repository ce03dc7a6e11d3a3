// The engine object of the application. So far it holds the output type and the sound values
// that the sound capture manager fills and layers read.
#pragma once

#include <atomic>
#include <memory>

#include "mfc/cstring.h"
#include "win/types.h"

class CQelLogger;
class CQelSoundCaptureManager;

class CQelRenderEngine {
 public:
  static constexpr int kSoundSpectrumCount = 512;
  static constexpr int kSoundSampleCount = 1024;

  // The log goes to applicationFolder/velmora.log; logLevel "TRC" also logs traces.
  CQelRenderEngine(const char* applicationFolder, const char* logLevel);
  virtual ~CQelRenderEngine();

  HRESULT Initilization(HWND mainWindow);

  CQelLogger* GetLogger() { return m_pLogger; }
  CQelSoundCaptureManager* GetSoundCaptureManager() { return m_pSoundCaptureManager; }

  // 0 live, 1 movie export, 2 thumbnail grab. The path (null for none) is the WAVE sound track
  // that sound is taken from during export.
  void SetOutputType(BYTE type, const char* soundTrackPath);
  BYTE GetOutputType() const { return m_byOutputType; }

  // The sound step of the pos-0 frame: once more than 1/24 s has gathered, the level, spectrum
  // and samples are refreshed for this time.
  HRESULT FrameMoveSound(float time, float elapsed);
  // True in a frame that refreshed the sound values.
  bool IsStoredLatestSoundInformation() const { return m_fSoundTime == 0.0f; }

  WORD GetSoundCurrentLevel() const { return m_wSoundLevel; }
  float* GetSoundFFTLevel() { return m_fSoundFFT; }
  short* GetSoundLevelBuffer() { return m_sSoundBuffer; }

 private:
  CString m_strApplicationFolder;
  bool m_bInitialized = false;
  CQelSoundCaptureManager* m_pSoundCaptureManager = nullptr;
  CQelLogger* m_pLogger = nullptr;
  float m_fSoundTime = 0.0f;
  WORD m_wSoundLevel = 0;
  float m_fSoundFFT[kSoundSpectrumCount] = {};
  short m_sSoundBuffer[kSoundSampleCount] = {};
  // Written by the main thread while the render thread runs.
  std::atomic<BYTE> m_byOutputType{0};
};
