/*
 * Lists the audio capture devices, binds the chosen one to a filter in the graph and plays it back
 * through the sound renderer. QueryCaptureDevice fills the device list with one record per
 * moniker. OnSelChangeListCaptureDevices binds a record, adds its filter and lists the filter's
 * input pins by name, and OnSelchangeListInputPins enables one of those pins through its mixer.
 * RecordStart renders the preview branch in 44.1 kHz stereo PCM and runs the graph; RecordEnd
 * stops it and removes the branch. CreateInterfaces must run first, because binding needs the
 * graph and rendering needs the capture builder.
 */
#include "DShowCaptureAudio.h"

#include "DeviceList.h"
#include "dsound/mmsystem.h"

#include "win/cp932.h"

// Both lists are owned here and hold CDShowCaptureAudio_Info pointers; the destructor deletes the
// lists only after FreeInterfaces has emptied them.
CDShowCaptureAudio::CDShowCaptureAudio() : m_pDeviceList(new CPtrList(10)), m_pInputPinList(new CPtrList(10)) {}

CDShowCaptureAudio::~CDShowCaptureAudio() {
  // The call is qualified because, inside a destructor, only this class's teardown should run: the
  // capture filter and preview filters are removed from the graph before the base releases it.
  CDShowCaptureAudio::FreeInterfaces();
  delete m_pDeviceList;
  delete m_pInputPinList;
}

void CDShowCaptureAudio::ClearList(CPtrList* list) {
  // Deleting each record releases the moniker it holds; RemoveAll then drops the dangling pointers
  // so the list can be refilled.
  for (POSITION pos = list->GetHeadPosition(); pos;) delete static_cast<CDShowCaptureAudio_Info*>(list->GetNext(pos));
  list->RemoveAll();
}

HRESULT CDShowCaptureAudio::CreateInterfaces() {
  HRESULT hr = CDShowBase::CreateInterfaces();
  if (FAILED(hr)) return hr;
  // The capture builder is attached to the base's graph builder, so the base graph has to exist
  // before this call.
  return mediaio::CreateCaptureGraphBuilder(m_pGraphBuilder, &m_pCaptureGraphBuilder);
}

HRESULT CDShowCaptureAudio::QueryCaptureDevice() {
  ClearList(m_pDeviceList);
  IEnumMoniker* monikers = nullptr;
  const HRESULT hr = mediaio::EnumerateDevices(CLSID_AudioInputDeviceCategory, &monikers);
  // An empty category gives S_FALSE and no enumerator, and that result goes back unchanged; a
  // failed enumeration returns its failure the same way.
  if (hr != S_OK || !monikers) return hr;
  IMoniker* moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    auto* info = new CDShowCaptureAudio_Info;
    // The record keeps the reference Next handed out and releases it in its destructor, so the
    // moniker is not released here.
    info->m_pMoniker = moniker;
    info->m_strFriendlyName = mediaio::FriendlyName(moniker).c_str();
    m_pDeviceList->AddTail(info);
  }
  monikers->Release();
  // Once enumeration has started the result is always success, even when no device was found.
  return 0;
}

void CDShowCaptureAudio::OnSelChangeListCaptureDevices(int index) {
  // If a device is already bound, the interfaces and device list are built again, and the index is
  // then looked up in the fresh list.
  if (m_pCaptureFilter) {
    CreateInterfaces();
    QueryCaptureDevice();
  }
  // A negative or out-of-range index, or a missing graph, leaves the current capture filter
  // untouched.
  POSITION pos = index >= 0 ? m_pDeviceList->FindIndex(index) : nullptr;
  if (!pos || !m_pFilterGraph) return;
  auto* info = static_cast<CDShowCaptureAudio_Info*>(m_pDeviceList->GetAt(pos));
  if (!info->m_pMoniker) return;
  SafeRelease(m_pCaptureFilter);
  if (FAILED(info->m_pMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                            reinterpret_cast<void**>(&m_pCaptureFilter))))
    return;
  // The filter is added under a fixed name; FreeInterfaces removes it from the graph before
  // releasing it.
  m_pFilterGraph->AddFilter(m_pCaptureFilter, u"Audio Capture");
  // Input pins are stored in EnumPins order, counting input pins only, and that is the order
  // OnSelchangeListInputPins counts in; these records carry a name but no moniker.
  ClearList(m_pInputPinList);
  IEnumPins* pins = nullptr;
  if (FAILED(m_pCaptureFilter->EnumPins(&pins))) return;
  IPin* pin = nullptr;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION dir;
    pin->QueryDirection(&dir);
    if (dir == PINDIR_INPUT) {
      PIN_INFO pinInfo{};
      pin->QueryPinInfo(&pinInfo);
      // QueryPinInfo adds a reference to the owning filter, and it is dropped at once because only
      // the name is kept.
      if (pinInfo.pFilter) pinInfo.pFilter->Release();
      auto* item = new CDShowCaptureAudio_Info;
      const auto name = win::Utf16ToUtf8(std::u16string_view(pinInfo.achName, WideLength(pinInfo.achName)));
      // A name that does not convert to UTF-8 leaves the record's name empty, but the record is
      // still added so the positions stay aligned.
      if (name) item->m_strFriendlyName = name->c_str();
      m_pInputPinList->AddTail(item);
    }
    pin->Release();
  }
  pins->Release();
}

HRESULT CDShowCaptureAudio::OnSelchangeListInputPins(int index) {
  // Stopping first means the mixer change never happens while the graph runs, and it removes the
  // preview branch as well.
  RecordEnd();
  if (!m_pCaptureFilter) return E_FAIL;
  IEnumPins* pins = nullptr;
  HRESULT hr = m_pCaptureFilter->EnumPins(&pins);
  if (FAILED(hr)) return hr;
  IPin* pin = nullptr;
  int n = 0;
  hr = E_FAIL;
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION dir;
    pin->QueryDirection(&dir);
    if (dir == PINDIR_INPUT) {
      IAMAudioInputMixer* mixer = nullptr;
      if (SUCCEEDED(pin->QueryInterface(IID_IAMAudioInputMixer, reinterpret_cast<void**>(&mixer)))) {
        // Every input pin with a mixer is set: the chosen one is enabled and all the others are
        // disabled.
        const HRESULT r = mixer->put_Enable(n == index ? TRUE : FALSE);
        // The result is that of the chosen pin alone; it stays E_FAIL when the index is past the
        // last input pin or when that pin has no mixer.
        if (n == index) hr = r;
        mixer->Release();
      }
      ++n;
    }
    pin->Release();
  }
  pins->Release();
  return hr;
}

HRESULT CDShowCaptureAudio::SetAudioProperties() {
  if (!m_pCaptureGraphBuilder || !m_pCaptureFilter) return E_FAIL;
  IAMBufferNegotiation* negotiation = nullptr;
  if (SUCCEEDED(m_pCaptureGraphBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, m_pCaptureFilter,
                                                      IID_IAMBufferNegotiation,
                                                      reinterpret_cast<void**>(&negotiation)))) {
    // The fields are buffer count, buffer size, alignment and prefix, and negative values ask for
    // the pin's default. 7350 bytes at the 176400 bytes per second set below is 1/24 second for
    // each buffer.
    const ALLOCATOR_PROPERTIES properties{-1, 7350, 4, -1};
    negotiation->SuggestAllocatorProperties(&properties);
    negotiation->Release();
  }
  IAMStreamConfig* config = nullptr;
  if (SUCCEEDED(m_pCaptureGraphBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, m_pCaptureFilter,
                                                      IID_IAMStreamConfig, reinterpret_cast<void**>(&config)))) {
    CMediaType type;
    type.SetType(&MEDIATYPE_Audio);
    type.SetSubtype(&MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    auto* wfx = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    wfx->wFormatTag = WAVE_FORMAT_PCM;
    wfx->nChannels = 2;
    wfx->nSamplesPerSec = 44100;
    wfx->wBitsPerSample = 16;
    // A block is 2 channels times 2 bytes, so 4 bytes; 44100 blocks per second times 4 gives
    // 176400 bytes per second.
    wfx->nBlockAlign = 4;
    wfx->nAvgBytesPerSec = 176400;
    config->SetFormat(&type);
    config->Release();
  }
  // Failures to find or set either interface are ignored, and the stream is rendered with whatever
  // format the pin keeps.
  return 0;
}

HRESULT CDShowCaptureAudio::RenderPreviewStream() {
  if (!m_pCaptureGraphBuilder || !m_pCaptureFilter) return E_FAIL;
  SetAudioProperties();
  const HRESULT hr =
      m_pCaptureGraphBuilder->RenderStream(&PIN_CATEGORY_PREVIEW, &MEDIATYPE_Audio, m_pCaptureFilter, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  // VFW_S_NOPREVIEWPIN means the builder inserted a Smart Tee to split the capture pin, so that
  // tee is looked up here, to be removed later.
  if (hr == VFW_S_NOPREVIEWPIN) m_pFilterGraph->FindFilterByName(u"Smart Tee", &m_pTeeFilter);
  m_pFilterGraph->FindFilterByName(u"Audio Renderer", &m_pPlayBackFilter);
  // The sound renderer is looked up under either of two names; the one found is what
  // GetPlayBackFilter returns and what RecordEnd stops.
  if (!m_pPlayBackFilter) m_pFilterGraph->FindFilterByName(u"Default DirectSound Device", &m_pPlayBackFilter);
  return hr;
}

void CDShowCaptureAudio::DestroyPreviewStream() {
  // The renderer and the tee are each removed from the graph and released, so the next
  // RenderPreviewStream builds a fresh branch.
  for (IBaseFilter** filter : {&m_pPlayBackFilter, &m_pTeeFilter}) {
    if (*filter && m_pFilterGraph) m_pFilterGraph->RemoveFilter(*filter);
    SafeRelease(*filter);
  }
}

HRESULT CDShowCaptureAudio::RecordStart() {
  // A pending start runs the graph as it stands, without rendering the preview branch again.
  if (m_bStartPending) {
    m_bStartPending = false;
    return ChangeMediaControlState(Running);
  }
  const HRESULT hr = RenderPreviewStream();
  if (FAILED(hr)) return hr;
  return ChangeMediaControlState(Running);
}

HRESULT CDShowCaptureAudio::RecordEnd() {
  // Nothing is stopped when the graph is already Stopped, but the preview branch is torn down in
  // either case.
  if (m_PlayState != Stopped && m_pMediaControl) {
    if (m_pPlayBackFilter) m_pPlayBackFilter->Stop();
    m_pMediaControl->Pause();
    m_pMediaControl->Stop();
    m_PlayState = Stopped;
  }
  DestroyPreviewStream();
  return 0;
}

void CDShowCaptureAudio::FreeInterfaces() {
  // The order matters: the preview filters and capture filter must leave the graph before the base
  // releases the graph, and clearing the lists releases the device monikers.
  DestroyPreviewStream();
  ClearList(m_pDeviceList);
  ClearList(m_pInputPinList);
  if (m_pCaptureFilter && m_pFilterGraph) m_pFilterGraph->RemoveFilter(m_pCaptureFilter);
  SafeRelease(m_pCaptureFilter);
  SafeRelease(m_pCaptureGraphBuilder);
  CDShowBase::FreeInterfaces();
}
