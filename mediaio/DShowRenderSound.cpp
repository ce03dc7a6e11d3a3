/*
 * Builds a filter graph of its own for one sound file and lets the graph builder render the file
 * with whatever filters it picks. Seeking is switched to media time, so SetPosition takes 100-ns
 * units. CreateInterfaces always frees any previous graph first, so LoadFromFile can be called
 * again for another file. m_PlayState records the last requested state, which stops Run from being
 * issued twice in a row.
 */
#include "DShowRenderSound.h"

#include "MediaText.h"

CDShowRenderSound::~CDShowRenderSound() { FreeInterfaces(); }

HRESULT CDShowRenderSound::LoadFromFile(const char* path) {
  HRESULT hr = CreateInterfaces();
  if (FAILED(hr)) return hr;
  const auto wide = mediaio::ToWidePath(path);
  if (!wide) return E_FAIL;
  hr = m_pGraphBuilder->RenderFile(wide->c_str(), nullptr);
  if (FAILED(hr)) return hr;
  return m_pMediaSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME);
}

HRESULT CDShowRenderSound::ChangeMediaControlState(PLAYSTATE state) {
  if (state == Stopped) {
    if (!m_pMediaControl) return E_FAIL;
    const HRESULT hr = m_pMediaControl->StopWhenReady();
    // The state becomes Stopped even when StopWhenReady fails.
    m_PlayState = Stopped;
    return hr;
  }
  if (state == Running && m_PlayState != Running) {
    if (!m_pMediaControl) return E_FAIL;
    const HRESULT hr = m_pMediaControl->Run();
    m_PlayState = Running;
    return hr;
  }
  // Paused, or Running while already running, changes nothing and returns the state's own value as
  // the result.
  return state;
}

HRESULT CDShowRenderSound::SetPosition(LONGLONG time) {
  if (!m_pMediaSeeking) return E_FAIL;
  return m_pMediaSeeking->SetPositions(&time, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

HRESULT CDShowRenderSound::CreateInterfaces() {
  FreeInterfaces();
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_pGraphBuilder));
  // Interfaces obtained before a failure stay held until the next FreeInterfaces or the
  // destructor.
  if (FAILED(hr)) return hr;
  hr = m_pGraphBuilder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl));
  if (FAILED(hr)) return hr;
  return m_pGraphBuilder->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pMediaSeeking));
}

void CDShowRenderSound::FreeInterfaces() {
  // The graph is stopped before its interfaces are released.
  if (m_pMediaControl) ChangeMediaControlState(Stopped);
  SafeRelease(m_pMediaControl);
  SafeRelease(m_pMediaSeeking);
  SafeRelease(m_pGraphBuilder);
}
