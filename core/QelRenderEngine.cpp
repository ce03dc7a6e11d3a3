#include "QelRenderEngine.h"

#include <cstring>

#include "QelLogger.h"
#include "QelSoundCaptureManager.h"

CQelRenderEngine::CQelRenderEngine(const char* applicationFolder, const char* logLevel)
    : m_strApplicationFolder(applicationFolder) {
  m_pLogger = new CQelLogger(m_strApplicationFolder + "/velmora.log", logLevel);
}

CQelRenderEngine::~CQelRenderEngine() {
  if (m_bInitialized) {
    delete m_pSoundCaptureManager;
    m_pSoundCaptureManager = nullptr;
  }
  delete m_pLogger;
}

HRESULT CQelRenderEngine::Initilization(HWND) {
  m_pSoundCaptureManager = new CQelSoundCaptureManager;
  m_wSoundLevel = 0;
  std::memset(m_fSoundFFT, 0, sizeof(m_fSoundFFT));
  m_byOutputType = 0;
  m_bInitialized = true;
  return S_OK;
}

void CQelRenderEngine::SetOutputType(BYTE type, const char* soundTrackPath) {
  m_byOutputType = type;
  if (m_pSoundCaptureManager) m_pSoundCaptureManager->SetSoundTrackPath(soundTrackPath);
}

HRESULT CQelRenderEngine::FrameMoveSound(float time, float elapsed) {
  m_fSoundTime += elapsed;
  if (m_fSoundTime > 1.0f / 24.0f) {
    m_fSoundTime = 0.0f;
    if (m_pSoundCaptureManager)
      m_pSoundCaptureManager->GetSoundInformation(time, m_wSoundLevel, m_fSoundFFT, m_sSoundBuffer);
  }
  return S_OK;
}
