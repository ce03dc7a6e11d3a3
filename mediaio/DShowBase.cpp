/*
 * Wraps a DirectShow filter graph with its builder, control and event interfaces, plus a list of
 * filters it holds references on. CreateInterfaces frees any earlier set, builds the graph,
 * queries the other three interfaces from it and routes graph events to the receive window.
 * FreeInterfaces undoes this, stopping playback first. RegisterAllFilter snapshots the graph's
 * filters so RemoveAllFilter can later remove each filter added since.
 */
#include "DShowBase.h"

CDShowBase::CDShowBase() : m_pFilterList(new CPtrList(10)) {}

CDShowBase::~CDShowBase() {
  // Subclasses free their own interfaces first; whatever the base still holds goes here.
  CDShowBase::FreeInterfaces();
  delete m_pFilterList;
}

HRESULT CDShowBase::CreateInterfaces() {
  FreeInterfaces();
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph,
                                reinterpret_cast<void**>(&m_pFilterGraph));
  // A failure leaves the interfaces got so far held; FreeInterfaces releases them.
  if (FAILED(hr)) return hr;
  hr = m_pFilterGraph->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&m_pGraphBuilder));
  if (FAILED(hr)) return hr;
  hr = m_pFilterGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl));
  if (FAILED(hr)) return hr;
  hr = m_pFilterGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pMediaEvent));
  if (FAILED(hr)) return hr;
  // Notices arrive as kGraphNotifyMessage with this object's address as the parameter.
  return m_pMediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hRecieveWindow), kGraphNotifyMessage,
                                        reinterpret_cast<LONG_PTR>(this));
}

void CDShowBase::FreeInterfaces() {
  // Detaching the window first keeps the stop and teardown below from posting notices.
  if (m_pMediaEvent) m_pMediaEvent->SetNotifyWindow(0, 0, 0);
  if (m_PlayState != Stopped && m_pMediaControl) {
    m_pMediaControl->Stop();
    m_PlayState = Stopped;
  }
  if (m_pCurrentSourceFilter && m_pFilterGraph) m_pFilterGraph->RemoveFilter(m_pCurrentSourceFilter);
  // Drops the references taken when RegisterAllFilter filled the list.
  for (POSITION pos = m_pFilterList->GetHeadPosition(); pos;) {
    auto* filter = static_cast<IBaseFilter*>(m_pFilterList->GetNext(pos));
    if (filter) filter->Release();
  }
  m_pFilterList->RemoveAll();
  SafeRelease(m_pMediaEvent);
  SafeRelease(m_pMediaControl);
  SafeRelease(m_pGraphBuilder);
  SafeRelease(m_pFilterGraph);
}

HRESULT CDShowBase::ChangeMediaControlState(PLAYSTATE state) {
  return ChangeControlState(m_pMediaControl, m_PlayState, state);
}

HRESULT CDShowBase::ChangeControlState(IMediaControl* control, PLAYSTATE& current, PLAYSTATE wanted) {
  // No call is made without a control or when the state already matches; Paused to Paused returns
  // E_FAIL.
  if (!control || current == wanted) return E_FAIL;
  HRESULT hr = E_FAIL;
  switch (wanted) {
    case Stopped:
      hr = control->Stop();
      break;
    case Paused:
      hr = control->StopWhenReady();  // not Pause
      break;
    case Running:
      current = Running;
      return control->Run();
  }
  // Stopped and Paused are recorded even if the call failed.
  current = wanted;
  return hr;
}

HRESULT CDShowBase::HandleGraphEvent() {
  if (!m_pMediaEvent) return 0;
  HRESULT hr = 0;
  LONG code;
  LONG_PTR param1, param2;
  // Drains queued events without waiting; the result is the last FreeEventParams, or 0 when none
  // was queued.
  while (m_pMediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK)
    hr = m_pMediaEvent->FreeEventParams(code, param1, param2);
  return hr;
}

HRESULT CDShowBase::RegisterAllFilter() {
  for (POSITION pos = m_pFilterList->GetHeadPosition(); pos;) {
    auto* filter = static_cast<IBaseFilter*>(m_pFilterList->GetNext(pos));
    if (filter) filter->Release();
  }
  m_pFilterList->RemoveAll();
  if (!m_pFilterGraph) return 0;
  IEnumFilters* filters = nullptr;
  if (FAILED(m_pFilterGraph->EnumFilters(&filters))) return 0;
  IBaseFilter* filter = nullptr;
  while (filters->Next(1, &filter, nullptr) == S_OK) m_pFilterList->AddTail(filter);
  filters->Release();
  return 0;
}

HRESULT CDShowBase::RemoveAllFilter() {
  if (!m_pFilterGraph) return 0;
  IEnumFilters* filters = nullptr;
  if (FAILED(m_pFilterGraph->EnumFilters(&filters))) return 0;
  IBaseFilter* filter = nullptr;
  while (filters->Next(1, &filter, nullptr) == S_OK) {
    // Only filters missing from the snapshot leave the graph; every enumerated reference is
    // released.
    if (!m_pFilterList->Find(filter)) m_pFilterGraph->RemoveFilter(filter);
    filter->Release();
  }
  filters->Release();
  return 0;
}
