/*
 * Enumerates the video capture devices, binds each one to a filter straight away and keeps one
 * record per device in the base's filter list. Each name is cut so that its CP932 form fits in 255
 * bytes, and it is passed to CallBack_CaptureDevice before the record is stored.
 * CaptureVideoSelect looks a record up by that exact name and adds its filter to the graph as the
 * current source; m_pCurrentSourceFilter points at the record's filter and holds no reference of
 * its own. CreateInterfaces builds the graph, the capture builder and the list, in that order.
 */
#include "DShowCaptureCamera.h"

#include <cstring>
#include <string>

#include "DeviceList.h"
#include "win/cp932.h"

namespace {

// The longest start of a UTF-8 name whose CP932 form fits in 255 bytes, cut between characters.
std::string FitName(const std::string& name) {
  std::size_t end = 0;
  std::size_t best = 0;
  // Each pass takes one whole character: next skips the continuation bytes (10xxxxxx). For
  // example, a name of 100 three-byte characters stops after 85 of them, because the 86th would
  // end at byte 258.
  while (end < name.size()) {
    std::size_t next = end + 1;
    while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
    // Both the CP932 length and the UTF-8 byte length are capped at 255, and the cut always falls
    // between characters.
    if (win::Cp932Length(std::string_view(name).substr(0, next)) > 255 || next > 255) break;
    best = end = next;
  }
  return name.substr(0, best);
}

}  // namespace

CDShowCaptureCamera::~CDShowCaptureCamera() { CDShowCaptureCamera::FreeInterfaces(); }

HRESULT CDShowCaptureCamera::CreateInterfaces() {
  HRESULT hr = CDShowBase::CreateInterfaces();
  if (FAILED(hr)) return hr;
  hr = mediaio::CreateCaptureGraphBuilder(m_pGraphBuilder, &m_pCaptureGraphBuilder);
  if (FAILED(hr)) return hr;
  return QueryCaptureDevices();
}

HRESULT CDShowCaptureCamera::QueryCaptureDevices() {
  // Records from an earlier query are deleted, and the current source is removed from the graph,
  // before the list is filled again.
  CaptureDeviceRelease();
  IEnumMoniker* monikers = nullptr;
  HRESULT hr = mediaio::EnumerateDevices(CLSID_VideoInputDeviceCategory, &monikers);
  if (hr != S_OK || !monikers) return hr;
  IMoniker* moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    IBaseFilter* filter = nullptr;
    hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    // A device that cannot be bound ends the enumeration, and its failure is returned; records
    // already added are kept.
    if (FAILED(hr)) {
      moniker->Release();
      break;
    }
    const std::string name = FitName(mediaio::FriendlyName(moniker));
    moniker->Release();
    // The callback sees the device before its record is in the list, so QueryCaptureDevice cannot
    // find it yet from inside the callback.
    CallBack_CaptureDevice(name.c_str());
    auto* record = new CDShow_CaptureDevice;
    // The fitted name is at most 255 bytes, so 256 bytes are copied with the terminator.
    std::memcpy(record->m_szFriendlyName, name.c_str(), name.size() + 1);
    record->m_pSourceFilter = filter;
    m_pFilterList->AddTail(record);
  }
  monikers->Release();
  return hr;
}

void CDShowCaptureCamera::CaptureDeviceRelease() {
  // The current source points into a record, so it must leave the graph and be cleared before the
  // records are deleted.
  if (m_pCurrentSourceFilter && m_pFilterGraph) m_pFilterGraph->RemoveFilter(m_pCurrentSourceFilter);
  m_pCurrentSourceFilter = nullptr;
  for (POSITION pos = m_pFilterList->GetHeadPosition(); pos;)
    delete static_cast<CDShow_CaptureDevice*>(m_pFilterList->GetNext(pos));
  m_pFilterList->RemoveAll();
}

HRESULT CDShowCaptureCamera::CaptureVideoSelect(const char* name) {
  CDShow_CaptureDevice* record = QueryCaptureDevice(name);
  if (!record || !m_pFilterGraph) return E_FAIL;
  // Only one capture source is in the graph at a time; the previous one is removed first.
  if (m_pCurrentSourceFilter) m_pFilterGraph->RemoveFilter(m_pCurrentSourceFilter);
  m_pCurrentSourceFilter = record->m_pSourceFilter;
  // The result of AddFilter is returned, and the source pointer is kept even if the add fails.
  return m_pFilterGraph->AddFilter(m_pCurrentSourceFilter, u"Video Capture");
}

CDShow_CaptureDevice* CDShowCaptureCamera::QueryCaptureDevice(const char* name) {
  if (!name) return nullptr;
  for (POSITION pos = m_pFilterList->GetHeadPosition(); pos;) {
    auto* record = static_cast<CDShow_CaptureDevice*>(m_pFilterList->GetNext(pos));
    // The match is exact and byte for byte against the fitted name, so callers should pass a name
    // taken from QueryCaptureDevice(int).
    if (std::strcmp(record->m_szFriendlyName, name) == 0) return record;
  }
  return nullptr;
}

const char* CDShowCaptureCamera::QueryCaptureDevice(int index) {
  if (index < 0) return nullptr;
  POSITION pos = m_pFilterList->FindIndex(index);
  if (!pos) return nullptr;
  // The pointer is into the record and stays valid only until the next CaptureDeviceRelease.
  return static_cast<CDShow_CaptureDevice*>(m_pFilterList->GetAt(pos))->m_szFriendlyName;
}

void CDShowCaptureCamera::FreeInterfaces() {
  // Only a Running graph is stopped here; a Paused graph goes on to teardown as it is.
  if (m_PlayState == Running && m_pMediaControl) {
    m_pMediaControl->Stop();
    m_PlayState = Stopped;
  }
  CaptureDeviceRelease();
  SafeRelease(m_pCaptureGraphBuilder);
  // The base comes last, because removing the source filter needs the graph.
  CDShowBase::FreeInterfaces();
}
