/*
 * Opens a movie with the media detector in bitmap grab mode and then drives the detector's own
 * graph. Its sample grabber calls m_pGrabCallback for each frame, and the callback stores the
 * frame in m_GrabInformation. LoadMediaFile must run before the seek and control calls, which
 * return E_FAIL while their interfaces are null. Each reload releases the playback interfaces but
 * keeps the detector and reuses it for the next file. CheckMovieStatus polls the event queue
 * without waiting and rewinds the movie when it completes.
 */
#include "w52DX8ShowGrabManagerCache.h"

#include "MediaText.h"

// The callback points at the member m_GrabInformation, so it must not outlive this cache, and the
// destructor deletes it last.
Cw52DX8ShowGrabManagerCache::Cw52DX8ShowGrabManagerCache()
    : m_pGrabCallback(new Cw52DX8ShowGrabCallback(&m_GrabInformation)) {}

Cw52DX8ShowGrabManagerCache::~Cw52DX8ShowGrabManagerCache() {
  if (m_pMediaControl) m_pMediaControl->Stop();
  ReleasePlayback();
  // The detector owns the graph and with it the grabber that calls the callback: it goes first.
  SafeRelease(m_pMediaDet);
  delete m_pGrabCallback;
}

void Cw52DX8ShowGrabManagerCache::ReleasePlayback() {
  SafeRelease(m_pMediaControl);
  SafeRelease(m_pMediaEvent);
  SafeRelease(m_pMediaSeeking);
  SafeRelease(m_pSampleGrabber);
}

HRESULT Cw52DX8ShowGrabManagerCache::LoadMediaFile(const char* path, int oneShot) {
  // A running graph is stopped before its interfaces are dropped.
  if (m_PlayState == Running && m_pMediaControl) {
    m_pMediaControl->Stop();
    m_PlayState = Stopped;
  }
  ReleasePlayback();
  HRESULT hr;
  if (!m_pMediaDet) {
    hr = CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                          reinterpret_cast<void**>(&m_pMediaDet));
    if (FAILED(hr)) return hr;
  }
  const auto wide = mediaio::ToWidePath(path);
  if (!wide) return E_FAIL;
  BSTR name = SysAllocString(wide->c_str());
  hr = m_pMediaDet->put_Filename(name);
  SysFreeString(name);
  if (FAILED(hr)) return hr;
  LONG streams = 0;
  hr = m_pMediaDet->get_OutputStreams(&streams);
  if (FAILED(hr)) return hr;
  bool found = false;
  // The loop stops on the first video stream, leaving the detector on it. With streams audio 0 and
  // video 1, it ends after i = 1.
  for (LONG i = 0; i < streams && !found; ++i) {
    GUID major{};
    if (FAILED(hr = m_pMediaDet->put_CurrentStream(i))) return hr;
    if (FAILED(hr = m_pMediaDet->get_StreamType(&major))) return hr;
    found = major == MEDIATYPE_Video;
  }
  if (!found) return E_FAIL;
  if (FAILED(hr = m_pMediaDet->EnterBitmapGrabMode(0.0))) return hr;
  if (FAILED(hr = m_pMediaDet->GetSampleGrabber(&m_pSampleGrabber))) return hr;
  IBaseFilter* grabberFilter = nullptr;
  if (FAILED(hr = m_pSampleGrabber->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&grabberFilter))))
    return hr;
  AM_MEDIA_TYPE type{};
  hr = m_pSampleGrabber->GetConnectedMediaType(&type);
  if (SUCCEEDED(hr)) {
    hr = m_GrabInformation.GetMediaInfo(type);
    FreeMediaType(type);
  }
  // Frames arrive only through the buffer callback (mode 1), because the grabber keeps no copy of
  // samples.
  if (SUCCEEDED(hr)) hr = m_pSampleGrabber->SetCallback(m_pGrabCallback, 1);
  if (SUCCEEDED(hr)) hr = m_pSampleGrabber->SetOneShot(oneShot);
  if (SUCCEEDED(hr)) hr = m_pSampleGrabber->SetBufferSamples(FALSE);
  FILTER_INFO info{};
  if (SUCCEEDED(hr)) hr = grabberFilter->QueryFilterInfo(&info);
  // The filter interface is needed only to reach its graph, so it is released before the result is
  // checked.
  grabberFilter->Release();
  if (FAILED(hr)) return hr;
  if (!info.pGraph) return E_FAIL;
  hr = info.pGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pMediaSeeking));
  // The duration is also the stop position that SetTimePosition uses.
  if (SUCCEEDED(hr)) hr = m_pMediaSeeking->GetDuration(&m_GrabInformation.m_rtDuration);
  if (SUCCEEDED(hr)) hr = SetTimePosition(0);
  if (SUCCEEDED(hr)) hr = info.pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pMediaEvent));
  if (SUCCEEDED(hr)) hr = info.pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl));
  // The graph reference from QueryFilterInfo is released; the interfaces queried from it hold
  // their own references.
  info.pGraph->Release();
  // After a late failure, interfaces obtained earlier stay held until the next reload or the
  // destructor.
  return FAILED(hr) ? hr : 0;
}

HRESULT Cw52DX8ShowGrabManagerCache::SetTimePosition(LONGLONG time) {
  if (!m_pMediaSeeking) return E_FAIL;
  LONGLONG stop = m_GrabInformation.m_rtDuration;
  // The start is snapped to a key frame, and the stop is set to the end of the movie.
  return m_pMediaSeeking->SetPositions(&time, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, &stop,
                                       AM_SEEKING_AbsolutePositioning);
}

HRESULT Cw52DX8ShowGrabManagerCache::SetSETimePosition(LONGLONG time) {
  if (!m_pMediaSeeking) return E_FAIL;
  // Start and stop are both set to the given time, and both are snapped to key frames.
  LONGLONG stop = time;
  return m_pMediaSeeking->SetPositions(&time, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, &stop,
                                       AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame);
}

HRESULT Cw52DX8ShowGrabManagerCache::ChangeMediaControlState(PLAYSTATE state) {
  return CDShowBase::ChangeControlState(m_pMediaControl, m_PlayState, state);
}

HRESULT Cw52DX8ShowGrabManagerCache::ForceRun() {
  if (!m_pMediaControl) return E_FAIL;
  // Run is issued and the state marked Running, whatever the recorded state was.
  m_PlayState = Running;
  return m_pMediaControl->Run();
}

HRESULT Cw52DX8ShowGrabManagerCache::CheckMovieStatus() {
  if (!m_pMediaEvent) return E_FAIL;
  LONG code;
  LONG_PTR param1, param2;
  // A timeout of 0 polls without waiting and handles at most one event per call.
  if (m_pMediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK) {
    if (code == EC_COMPLETE) SetTimePosition(0);  // the movie loops
    m_pMediaEvent->FreeEventParams(code, param1, param2);
  }
  return 0;
}

HRESULT Cw52DX8ShowGrabManagerCache::WaitComplete(LONG milliseconds) {
  if (!m_pMediaEvent) return E_FAIL;
  LONG code;
  LONG_PTR param1, param2;
  if (m_pMediaEvent->GetEvent(&code, &param1, &param2, milliseconds) != S_OK) return E_FAIL;
  m_pMediaEvent->FreeEventParams(code, param1, param2);
  // Only the first event is examined: any other event gives E_FAIL, even if completion comes after
  // it.
  return code == EC_COMPLETE ? 0 : E_FAIL;
}
