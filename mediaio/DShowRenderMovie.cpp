/*
 * Plays movies into a texture through a graph whose fixed part is a render-texture filter.
 * CreateInterfaces adds that filter and calls RegisterAllFilter to remember the graph's filters as
 * the base. SetMediaSource stops the graph, disconnects the renderer and calls RemoveAllFilter,
 * then connects a source filter for the path, reusing the one cached for that path. Seeking works
 * only while the graph runs, and CheckMovieStatus rewinds to the start when playback completes, so
 * a movie loops. FreeInterfaces releases the cached sources and the renderer before the base
 * graph.
 */
#include "DShowRenderMovie.h"

#include "MediaText.h"

CDShowRenderMovie::~CDShowRenderMovie() { CDShowRenderMovie::FreeInterfaces(); }

HRESULT CDShowRenderMovie::CreateInterfaces() {
  HRESULT hr = CDShowBase::CreateInterfaces();
  if (FAILED(hr)) return hr;
  hr = m_pFilterGraph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_pMediaSeeking));
  if (FAILED(hr)) return hr;
  // The constructor's result is not checked; only InitDeviceObjects's result is returned.
  HRESULT created = 0;
  m_pRenderTexture = new CDShowRenderTexture(nullptr, &created);
  hr = m_pRenderTexture->InitDeviceObjects(m_pGraphBuilder);
  // This runs even when InitDeviceObjects failed, so the base snapshot is taken either way.
  RegisterAllFilter();  // the graph as it stands now is the base graph
  return hr;
}

HRESULT CDShowRenderMovie::SetMediaSource(const char* path) {
  if (!m_pRenderTexture || !m_pGraphBuilder || !path) return E_FAIL;
  ChangeMediaControlState(Stopped);
  m_pRenderTexture->Disconnect();
  RemoveAllFilter();  // drops the converters added for the previous file
  void* cached = nullptr;
  // The map keeps each path's source filter, so reopening a file reuses it instead of adding
  // another source.
  if (m_mapSourceFilter.Lookup(path, cached))
    return m_pRenderTexture->Connect(m_pGraphBuilder, static_cast<IBaseFilter*>(cached));
  const auto wide = mediaio::ToWidePath(path);
  if (!wide) return E_FAIL;
  IBaseFilter* source = nullptr;
  const HRESULT hr = m_pGraphBuilder->AddSourceFilter(wide->c_str(), u"SOURCE", &source);
  if (FAILED(hr)) return hr;
  // The reference from AddSourceFilter is held by the map; FreeInterfaces releases it once.
  m_mapSourceFilter[path] = source;
  // The source is also put on the remembered list beside the base graph's filters.
  m_pFilterList->AddTail(source);
  return m_pRenderTexture->Connect(m_pGraphBuilder, source);
}

HRESULT CDShowRenderMovie::SetFramePosition(LONG time) {
  // Seeking is refused unless the graph is Running; the LONG is widened and taken in the seeking
  // interface's current time format.
  if (m_PlayState != Running || !m_pMediaSeeking) return E_FAIL;
  LONGLONG t = time;
  return m_pMediaSeeking->SetPositions(&t, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                       AM_SEEKING_NoPositioning);
}

HRESULT CDShowRenderMovie::SetFramePositionRel(LONG time) {
  if (m_PlayState != Running || !m_pMediaSeeking) return E_FAIL;
  LONGLONG t = time;
  return m_pMediaSeeking->SetPositions(&t, AM_SEEKING_RelativePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                       AM_SEEKING_NoPositioning);
}

void CDShowRenderMovie::CheckMovieStatus() {
  if (!m_pMediaEvent) return;
  LONG code;
  LONG_PTR param1, param2;
  // Only one event is taken per call, without waiting, so the caller has to poll regularly to
  // drain the queue.
  if (m_pMediaEvent->GetEvent(&code, &param1, &param2, 0) != S_OK) return;
  // Completion seeks back to the start, so a running movie plays again from the beginning.
  if (code == EC_COMPLETE && m_pMediaSeeking) {
    LONGLONG t = 0;
    m_pMediaSeeking->SetPositions(&t, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                  AM_SEEKING_NoPositioning);
  }
  // Every event taken is freed, whatever its code.
  m_pMediaEvent->FreeEventParams(code, param1, param2);
}

void CDShowRenderMovie::FreeInterfaces() {
  // The cached sources hold one reference each, given by AddSourceFilter; the rest of the
  // remembered list holds the references of the base graph's enumeration.
  for (auto [key, value] : m_mapSourceFilter) {
    auto* source = static_cast<IBaseFilter*>(value);
    // Each cached source is taken off the list before its single release, so nothing that goes
    // through the list releases it again.
    if (POSITION pos = m_pFilterList->Find(source)) m_pFilterList->RemoveAt(pos);
    source->Release();
  }
  m_mapSourceFilter.RemoveAll();
  if (m_PlayState != Stopped && m_pMediaControl) {
    m_pMediaControl->Stop();
    m_PlayState = Stopped;
  }
  if (m_pRenderTexture) {
    m_pRenderTexture->Disconnect();
    // The renderer is on the list only when the base enumeration took a reference to it, and that
    // extra reference is dropped here.
    if (POSITION pos = m_pFilterList->Find(static_cast<IBaseFilter*>(m_pRenderTexture))) {
      m_pFilterList->RemoveAt(pos);
      m_pRenderTexture->Release();  // the enumeration's reference
    }
    m_pRenderTexture->DeleteDeviceObjects();
    // This drops the reference held since new in CreateInterfaces, after its device objects are
    // gone.
    m_pRenderTexture->Release();
    m_pRenderTexture = nullptr;
  }
  SafeRelease(m_pMediaSeeking);
  // The base comes last, because the steps above still need the graph.
  CDShowBase::FreeInterfaces();
}
