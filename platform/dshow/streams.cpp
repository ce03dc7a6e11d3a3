/*
 * Supplies the base classes the layer's filters build on: media type copying over CoTaskMem
 * memory, a heap-backed media sample, filter and pin bases, and a renderer base that paces samples
 * by the stream clock. A connection runs from Connect on the output pin through AttemptConnection
 * to ReceiveConnection on the input pin, each side checking the type, storing it and running
 * CompleteConnect. Output pins then deliver into the input pin's IMemInputPin on the calling
 * thread. The renderer keeps its state under m_waitMutex, so Stop, Pause, Run and flushes can wake
 * a Receive waiting for its time.
 */
#include "dshow/streams.h"

#include <chrono>
#include <cstring>

#include "dshow/enumerators.h"
#include "win/cp932.h"

// Monotonic time in 100 ns units; only its difference from a start time is used.
REFERENCE_TIME DShowReferenceTime() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 100;
}

// Fixed fields are copied as is, then the format block gets its own allocation and pUnk one more
// reference, so both structs can be freed separately.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  target->pbFormat = nullptr;
  target->cbFormat = 0;
  // A zero size or a null block gives a type with no format.
  if (source->cbFormat && source->pbFormat) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (!target->pbFormat) return E_OUTOFMEMORY;
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    target->cbFormat = source->cbFormat;
  }
  if (target->pUnk) target->pUnk->AddRef();
  return S_OK;
}

// Frees only the contents; the fields are reset, so a second call does nothing.
void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.pbFormat) CoTaskMemFree(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk) type.pUnk->Release();
  type.pUnk = nullptr;
}

// For structs from CreateMediaType: frees the contents and the struct itself; null is ignored.
void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

namespace dshow {

// The struct comes from CoTaskMemAlloc, so it is freed with DeleteMediaType; the result is null on
// allocation failure.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* type) {
  auto* out = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!out) return nullptr;
  if (FAILED(CopyMediaType(out, type))) {
    CoTaskMemFree(out);
    return nullptr;
  }
  return out;
}

std::u16string ToWide(const char* utf8) {
  if (!utf8) return {};
  auto wide = win::Utf8ToUtf16(utf8);
  // A failed conversion gives an empty string.
  return wide ? *wide : std::u16string();
}

std::string ToUtf8(LPCWSTR wide) {
  if (!wide) return {};
  auto text = win::Utf16ToUtf8(std::u16string_view(wide, WideLength(wide)));
  return text ? *text : std::string();
}

void CopyWideName(WCHAR (&target)[128], const std::u16string& name) {
  // At most 127 characters are copied, leaving room for the terminator; longer names are cut.
  const std::size_t n = name.size() < 127 ? name.size() : 127;
  std::memcpy(target, name.data(), n * sizeof(WCHAR));
  target[n] = 0;
}

// A connected pin reports its connection type; otherwise the first type the pin enumerates, or
// GUID_NULL when it offers none.
GUID PinMajorType(IPin* pin) {
  AM_MEDIA_TYPE mt{};
  if (SUCCEEDED(pin->ConnectionMediaType(&mt))) {
    const GUID major = mt.majortype;
    FreeMediaType(mt);
    return major;
  }
  IEnumMediaTypes* e = nullptr;
  GUID major = GUID_NULL;
  if (SUCCEEDED(pin->EnumMediaTypes(&e)) && e) {
    AM_MEDIA_TYPE* t = nullptr;
    if (e->Next(1, &t, nullptr) == S_OK) {
      major = t->majortype;
      DeleteMediaType(t);
    }
    e->Release();
  }
  return major;
}

// Each type returned is a new copy that the caller frees with DeleteMediaType.
HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (!types) return E_POINTER;
  ULONG n = 0;
  while (n < count && m_pos < m_types.size()) types[n++] = CreateMediaType(m_types[m_pos++]);
  if (fetched) *fetched = n;
  // S_FALSE when fewer were left than asked: asking for 2 with 1 left gives *fetched 1.
  return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Skip(ULONG count) {
  // Skipping past the end stops at the end and returns S_FALSE.
  m_pos += count;
  if (m_pos > m_types.size()) {
    m_pos = m_types.size();
    return S_FALSE;
  }
  return S_OK;
}

}  // namespace dshow

// ---- CMediaType
CMediaType::CMediaType() : AM_MEDIA_TYPE{} { lSampleSize = 1; bFixedSizeSamples = TRUE; }
// Copies start from an all-zero struct, so the destructor's FreeMediaType always sees valid
// fields.
CMediaType::CMediaType(const AM_MEDIA_TYPE& type) : AM_MEDIA_TYPE{} { CopyMediaType(this, &type); }
CMediaType::CMediaType(const CMediaType& type) : AM_MEDIA_TYPE{} { CopyMediaType(this, &type); }
// Self-assignment is skipped because freeing first would destroy the source.
CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  if (&type != this) {
    FreeMediaType(*this);
    CopyMediaType(this, &type);
  }
  return *this;
}
CMediaType& CMediaType::operator=(const CMediaType& type) { return *this = static_cast<const AM_MEDIA_TYPE&>(type); }
CMediaType::~CMediaType() { FreeMediaType(*this); }

void CMediaType::Clear() {
  FreeMediaType(*this);
  // Every field returns to zero, including lSampleSize and bFixedSizeSamples set by the default
  // constructor.
  static_cast<AM_MEDIA_TYPE&>(*this) = AM_MEDIA_TYPE{};
}

// A block of the same size is reused with its old contents; otherwise a new zeroed block replaces
// it, and cbFormat is 0 if allocation fails.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (cbFormat == length && pbFormat) return pbFormat;
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(length));
  cbFormat = pbFormat ? length : 0;
  if (pbFormat) std::memset(pbFormat, 0, length);
  return pbFormat;
}

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  if (!AllocFormatBuffer(length)) return FALSE;
  std::memcpy(pbFormat, format, length);
  return TRUE;
}

// Equality covers the GUIDs and the format bytes only; sample size and the other fields are
// ignored.
bool CMediaType::operator==(const CMediaType& other) const {
  return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
         cbFormat == other.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

// ---- CMediaSample
CMediaSample::CMediaSample(LONG size) : m_data(size > 0 ? static_cast<std::size_t>(size) : 0) {}

HRESULT CMediaSample::QueryInterface(REFIID iid, void** object) {
  return dshow::QuerySingle(static_cast<IMediaSample*>(this), iid, IID_IMediaSample, object);
}

// Points into the sample's own vector, valid while the sample lives.
HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = m_data.data();
  return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  // Untimed samples return an error, which the renderer's Receive takes as untimed.
  if (!m_bTimeValid) return MakeHResult(0x80040249u);  // VFW_E_SAMPLE_TIME_NOT_SET
  if (start) *start = m_tStart;
  if (end) *end = m_tEnd;
  return S_OK;
}

HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  // A null start clears the time; a null end makes the sample one unit long.
  m_bTimeValid = start != nullptr;
  if (start) m_tStart = *start;
  m_tEnd = end ? *end : m_tStart + 1;
  return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG length) {
  // The length must lie between 0 and the allocated size.
  if (length < 0 || static_cast<std::size_t>(length) > m_data.size()) return E_INVALIDARG;
  m_lActual = length;
  return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  // Samples never carry a changed media type.
  if (type) *type = nullptr;
  return S_FALSE;
}

// ---- CBaseFilter
CBaseFilter::CBaseFilter(const char*, IUnknown*, CCritSec* lock, REFCLSID clsid) : m_pLock(lock), m_clsid(clsid) {}

CBaseFilter::~CBaseFilter() = default;

// IUnknown, IBaseFilter and IMediaFilter are answered here; other interfaces go to
// NonDelegatingQueryInterface, which derived filters override.
HRESULT CBaseFilter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_IMediaFilter) {
    *object = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  return NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID, void** object) {
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

HRESULT CBaseFilter::Stop() {
  m_State = State_Stopped;
  return S_OK;
}

HRESULT CBaseFilter::Pause() {
  m_State = State_Paused;
  return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  m_tStart = start;
  m_State = State_Running;
  return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = m_State;
  return S_OK;
}

// The enumerator holds the pins present at the call.
HRESULT CBaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  std::vector<IPin*> list;
  for (int i = 0; i < GetPinCount(); ++i)
    if (CBasePin* pin = GetPin(i)) list.push_back(pin);
  *pins = new dshow::CEnumInterfaces<IEnumPins, IPin>(IID_IEnumPins, std::move(list));
  return S_OK;
}

// Lookup is by exact pin name; *pin is cleared first, so every failure leaves it null.
HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = nullptr;
  if (!id) return E_POINTER;
  const std::u16string wanted(id, WideLength(id));
  for (int i = 0; i < GetPinCount(); ++i) {
    CBasePin* p = GetPin(i);
    if (p && p->Name() == wanted) {
      *pin = p;
      p->AddRef();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

// The caller gets an added reference on the graph when there is one.
HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  dshow::CopyWideName(info->achName, m_name);
  info->pGraph = m_pGraph;
  if (m_pGraph) m_pGraph->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  // When the graph has no IMediaEventSink, m_pSink stays null and NotifyEvent returns E_NOTIMPL.
  m_pGraph = graph;
  m_pSink = nullptr;
  if (graph) {
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
      m_pSink = sink;
      sink->Release();  // not counted, like the graph itself
    }
  }
  m_name = name ? std::u16string(name, WideLength(name)) : std::u16string();
  return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  if (!m_pSink) return E_NOTIMPL;
  return m_pSink->Notify(code, param1, param2);
}

// ---- CBasePin
CBasePin::CBasePin(const char*, CBaseFilter* filter, CCritSec* lock, HRESULT*, LPCWSTR pinName,
                   PIN_DIRECTION direction)
    : m_pFilter(filter), m_pLock(lock), m_name(pinName, WideLength(pinName)), m_dir(direction) {}

// While connected the pin holds one reference on its peer.
CBasePin::~CBasePin() {
  if (m_Connected) m_Connected->Release();
}

HRESULT CBasePin::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *object = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }
HRESULT CBasePin::SetMediaType(const CMediaType* type) {
  m_mt = *type;
  return S_OK;
}
// Two pins of the same direction cannot connect.
HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION dir;
  pin->QueryDirection(&dir);
  return dir == m_dir ? MakeHResult(0x80040208u) /* VFW_E_INVALID_DIRECTION */ : S_OK;
}
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
HRESULT CBasePin::BreakConnect() { return S_OK; }

// Peer and type are stored before asking the receiver, because an output pin's CompleteConnect
// queries the peer. Any failure undoes both sides and clears the stored type; an S_FALSE from
// CheckMediaType counts as a refusal.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  HRESULT hr = CheckMediaType(type);
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  m_Connected = receivePin;
  m_Connected->AddRef();
  SetMediaType(type);
  hr = receivePin->ReceiveConnection(this, type);
  if (SUCCEEDED(hr)) hr = CompleteConnect(receivePin);
  if (SUCCEEDED(hr)) return S_OK;
  BreakConnect();
  receivePin->Disconnect();
  m_Connected->Release();
  m_Connected = nullptr;
  m_mt.Clear();
  return hr;
}

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  // Connections are made only while the owning filter is stopped.
  if (m_pFilter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) return hr;
  // A type with both GUIDs set is tried alone; one with only a major type filters the pin's own
  // types.
  if (type && !(type->majortype == GUID_NULL) && !(type->subtype == GUID_NULL)) {
    CMediaType mt(*type);
    return AttemptConnection(receivePin, &mt);
  }
  // Our own types first, then what the other pin proposes.
  hr = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int i = 0;; ++i) {
    CMediaType mt;
    if (GetMediaType(i, &mt) != S_OK) break;
    // Own types of another major type are passed over.
    if (type && !(type->majortype == GUID_NULL) && !(mt.majortype == type->majortype)) continue;
    const HRESULT attempt = AttemptConnection(receivePin, &mt);
    if (SUCCEEDED(attempt)) return attempt;
    hr = attempt;
  }
  IEnumMediaTypes* theirs = nullptr;
  if (SUCCEEDED(receivePin->EnumMediaTypes(&theirs)) && theirs) {
    AM_MEDIA_TYPE* t = nullptr;
    // The receiver's types are tried without the major-type filter.
    while (theirs->Next(1, &t, nullptr) == S_OK) {
      CMediaType mt(*t);
      DeleteMediaType(t);
      const HRESULT attempt = AttemptConnection(receivePin, &mt);
      if (SUCCEEDED(attempt)) {
        theirs->Release();
        return attempt;
      }
    }
    theirs->Release();
  }
  // Every failure is reported as VFW_E_NO_ACCEPTABLE_TYPES.
  return hr == VFW_E_NO_ACCEPTABLE_TYPES ? hr : VFW_E_NO_ACCEPTABLE_TYPES;
}

// Receiving half: same reference, state and direction checks, then the type is checked, stored and
// completed, and undone on failure.
HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (m_pFilter->State() != State_Stopped) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) return hr;
  CMediaType mt(*type);
  hr = CheckMediaType(&mt);
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  m_Connected = connector;
  m_Connected->AddRef();
  hr = SetMediaType(&mt);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    m_Connected->Release();
    m_Connected = nullptr;
    m_mt.Clear();
  }
  return hr;
}

HRESULT CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  // S_FALSE when not connected; only this side is broken.
  if (!m_Connected) return S_FALSE;
  BreakConnect();
  m_Connected->Release();
  m_Connected = nullptr;
  m_mt.Clear();
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = m_Connected;
  // *pin is null when not connected.
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_Connected) {
    *type = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = m_pFilter;
  // The caller owns the added filter reference.
  m_pFilter->AddRef();
  info->dir = m_dir;
  dshow::CopyWideName(info->achName, m_name);
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  *id = static_cast<LPWSTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(WCHAR)));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, m_name.c_str(), (m_name.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CMediaType mt(*type);
  const HRESULT hr = CheckMediaType(&mt);
  // Failure codes become S_FALSE; success codes pass through unchanged.
  return FAILED(hr) ? S_FALSE : hr;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  std::vector<AM_MEDIA_TYPE*> list;
  // Types are gathered until GetMediaType stops returning S_OK.
  for (int i = 0;; ++i) {
    CMediaType mt;
    if (GetMediaType(i, &mt) != S_OK) break;
    list.push_back(dshow::CreateMediaType(&mt));
  }
  *types = new dshow::CEnumMediaTypes(std::move(list));
  return S_OK;
}

// The segment is only stored.
HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_tSegStart = start;
  m_tSegStop = stop;
  m_dRate = rate;
  return S_OK;
}

// ---- CBaseInputPin
CBaseInputPin::CBaseInputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                             LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_INPUT) {}

HRESULT CBaseInputPin::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IMemInputPin) {
    *object = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return CBasePin::QueryInterface(iid, object);
}

HRESULT CBaseInputPin::Receive(IMediaSample*) {
  // Samples are refused with S_FALSE while flushing and with an error while the filter is stopped.
  if (m_bFlushing) return S_FALSE;
  if (m_pFilter->State() == State_Stopped) return VFW_E_WRONG_STATE;
  return S_OK;
}

HRESULT CBaseInputPin::BeginFlush() {
  m_bFlushing = true;
  return S_OK;
}

HRESULT CBaseInputPin::EndFlush() {
  m_bFlushing = false;
  return S_OK;
}

// ---- CBaseOutputPin
CBaseOutputPin::CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_OUTPUT) {}

HRESULT CBaseOutputPin::CompleteConnect(IPin* receivePin) {
  IMemInputPin* input = nullptr;
  HRESULT hr = receivePin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  // The peer must take memory samples; its reference stays in m_pInputPin until BreakConnect.
  if (FAILED(hr)) return MakeHResult(0x80040215u);  // VFW_E_NO_INTERFACE
  m_pInputPin = input;
  return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pInputPin) m_pInputPin->Release();
  m_pInputPin = nullptr;
  return S_OK;
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  // The sample goes straight to the peer's Receive on this thread, so Deliver blocks while a
  // renderer waits for the sample's time.
  if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
  return m_pInputPin->Receive(sample);
}

// Stream control calls go to the IPin peer, not to IMemInputPin.
HRESULT CBaseOutputPin::DeliverEndOfStream() { return m_Connected ? m_Connected->EndOfStream() : VFW_E_NOT_CONNECTED; }
HRESULT CBaseOutputPin::DeliverBeginFlush() { return m_Connected ? m_Connected->BeginFlush() : VFW_E_NOT_CONNECTED; }
HRESULT CBaseOutputPin::DeliverEndFlush() { return m_Connected ? m_Connected->EndFlush() : VFW_E_NOT_CONNECTED; }
HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  return m_Connected ? m_Connected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// Each sample is newly allocated with its full size as the data length; the caller releases it
// after Deliver.
IMediaSample* CBaseOutputPin::NewSample(LONG size) {
  auto* sample = new CMediaSample(size);
  sample->SetActualDataLength(size);
  return sample;
}

// ---- CBaseRenderer
class CRendererInputPin final : public CBaseInputPin {
 public:
  // Input pin named "In" that hands type checks, connection steps and streaming calls to its
  // renderer.
  CRendererInputPin(CBaseRenderer* renderer, CCritSec* lock, HRESULT* result)
      : CBaseInputPin("Renderer input pin", renderer, lock, result, u"In"), m_pRenderer(renderer) {}
  HRESULT CheckMediaType(const CMediaType* type) override { return m_pRenderer->CheckMediaType(type); }
  // The pin stores the type first, then the renderer sees it.
  HRESULT SetMediaType(const CMediaType* type) override {
    HRESULT hr = CBasePin::SetMediaType(type);
    if (SUCCEEDED(hr)) hr = m_pRenderer->SetMediaType(type);
    return hr;
  }
  HRESULT CompleteConnect(IPin* pin) override { return m_pRenderer->CompleteConnect(pin); }
  HRESULT BreakConnect() override { return m_pRenderer->BreakConnect(); }
  HRESULT Receive(IMediaSample* sample) override {
    // The flush check here keeps a flushing pin from reaching the renderer.
    if (m_bFlushing) return S_FALSE;
    return m_pRenderer->Receive(sample);
  }
  HRESULT EndOfStream() override { return m_pRenderer->EndOfStream(); }
  HRESULT BeginFlush() override {
    CBaseInputPin::BeginFlush();
    return m_pRenderer->BeginFlush();
  }
  HRESULT EndFlush() override {
    CBaseInputPin::EndFlush();
    return m_pRenderer->EndFlush();
  }

 private:
  CBaseRenderer* m_pRenderer;
};

CBaseRenderer::CBaseRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* result)
    : CBaseFilter(name, outer, &m_InterfaceLock, clsid) {
  HRESULT hr = S_OK;
  m_pInputPin = std::make_unique<CRendererInputPin>(this, &m_InterfaceLock, &hr);
  if (result) *result = hr;
}

CBaseRenderer::~CBaseRenderer() = default;

// The renderer has a single pin, at index 0.
CBasePin* CBaseRenderer::GetPin(int n) { return n == 0 ? m_pInputPin.get() : nullptr; }
IPin* CBaseRenderer::GetInputPin() { return m_pInputPin.get(); }

// Abort and state change happen under m_waitMutex and waiters are woken before the render lock is
// taken, so a Receive waiting for its time returns false instead of drawing.
HRESULT CBaseRenderer::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_bAbort = true;
    m_State = State_Stopped;
  }
  m_waitCv.notify_all();
  CAutoLock lock(&m_RendererLock);  // waits for a sample being rendered
  m_bEOS = false;
  m_bFirstSampleSeen = false;
  return S_OK;
}

HRESULT CBaseRenderer::Pause() {
  {
    std::lock_guard<std::mutex> lock(m_waitMutex);
    // Leaving stopped starts a new run with no end of stream and no sample seen.
    if (m_State == State_Stopped) {
      m_bEOS = false;
      m_bFirstSampleSeen = false;
    }
    // Clearing abort lets waits run again after a Stop or a flush.
    m_bAbort = false;
    m_State = State_Paused;
  }
  m_waitCv.notify_all();
  return S_OK;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME start) {
  {
    std::lock_guard<std::mutex> lock(m_waitMutex);
    if (m_State == State_Stopped) {
      m_bEOS = false;
      m_bFirstSampleSeen = false;
    }
    m_bAbort = false;
    m_tStart = start;
    m_State = State_Running;
  }
  m_waitCv.notify_all();
  return S_OK;
}

// S_OK means draw at the sample's time; an override may return S_FALSE to draw without waiting
// while running, or an error to drop.
HRESULT CBaseRenderer::ShouldDrawSampleNow(IMediaSample*, REFERENCE_TIME*, REFERENCE_TIME*) { return S_OK; }

// True once stream time reaches time while running; paused waits until notified; false on abort or
// stop. A wait of 25000 units sleeps 2501 microseconds, then checks again.
bool CBaseRenderer::WaitForStreamTime(REFERENCE_TIME time) {
  std::unique_lock<std::mutex> lock(m_waitMutex);
  for (;;) {
    if (m_bAbort || m_State == State_Stopped) return false;
    if (m_State == State_Running) {
      const REFERENCE_TIME now = DShowReferenceTime() - m_tStart;
      if (now >= time) return true;
      m_waitCv.wait_for(lock, std::chrono::microseconds((time - now) / 10 + 1));
    } else {
      m_waitCv.wait(lock);
    }
  }
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  const FILTER_STATE state = m_State;
  if (state == State_Stopped) return VFW_E_WRONG_STATE;
  if (m_bEOS) return S_FALSE;
  if (state == State_Paused) {
    // Paused: the first sample is shown at once; the rest waits for Run.
    if (!m_bFirstSampleSeen.exchange(true)) {
      CAutoLock lock(&m_RendererLock);
      OnReceiveFirstSample(sample);
      return S_OK;
    }
  }
  REFERENCE_TIME start = 0, end = 0;
  // Untimed samples are not waited for while running.
  const bool timed = SUCCEEDED(sample->GetTime(&start, &end));
  const HRESULT hr = ShouldDrawSampleNow(sample, &start, &end);
  // A dropped sample still reports success upstream.
  if (FAILED(hr)) return S_OK;  // dropped
  if (hr == S_OK && timed) {
    if (!WaitForStreamTime(start)) return S_FALSE;
  } else if (m_State == State_Paused) {
    // While paused, samples not waited on by time still block until Run, by waiting for time 0.
    if (!WaitForStreamTime(0)) return S_FALSE;
  }
  m_bFirstSampleSeen = true;
  CAutoLock lock(&m_RendererLock);
  // Checked again under the lock, since a Stop or flush may have come during the wait.
  if (m_State == State_Stopped || m_bAbort) return S_FALSE;
  return DoRenderSample(sample);
}

HRESULT CBaseRenderer::EndOfStream() {
  // A repeated end of stream, or one while stopped, is ignored.
  if (m_State == State_Stopped || m_bEOS) return S_OK;
  OnEndOfStream();
  if (m_bAbort || m_State == State_Stopped) return S_OK;
  m_bEOS = true;
  // EC_COMPLETE carries the filter as its second parameter; m_bEOS blocks a repeat until a flush
  // or a new run.
  NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  return S_OK;
}

// A flush only aborts waits; the abort holds until EndFlush.
HRESULT CBaseRenderer::BeginFlush() {
  {
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_bAbort = true;
  }
  m_waitCv.notify_all();
  return S_OK;
}

HRESULT CBaseRenderer::EndFlush() {
  // Taking the render lock first lets a sample being drawn finish; clearing abort and end of
  // stream then lets the next samples through.
  CAutoLock lock(&m_RendererLock);
  std::lock_guard<std::mutex> wait(m_waitMutex);
  m_bAbort = false;
  m_bEOS = false;
  return S_OK;
}
