// The filter graph manager: filters and their connections, intelligent connect and rendering,
// run / pause / stop in stream order, seeking through the source, EC_COMPLETE once every
// renderer has finished, and the current image of the video renderer.
#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "dshow/enumerators.h"
#include "dshow/factory.h"
#include "dshow/filters.h"
#include "dshow/source_filter.h"

namespace dshow {

namespace {

// One event as Notify queued it and GetEvent hands it back; an EC_COMPLETE that is queued arrives
// with param2 set to 0.
struct GraphEvent {
  LONG code;
  LONG_PTR param1, param2;
};

// Holds one reference and releases it on destruction. operator& exposes the raw slot so the object
// can serve as an out-parameter, so the slot should be empty when it is filled.
template <class T>
struct ComRef {
  T* p = nullptr;
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// Each pin in the list carries a reference from the enumerator, and the caller returns them with
// ReleaseAll. A filter that cannot enumerate its pins gives an empty list.
std::vector<IPin*> PinsOf(IBaseFilter* filter) {
  std::vector<IPin*> pins;
  IEnumPins* e = nullptr;
  if (FAILED(filter->EnumPins(&e)) || !e) return pins;
  IPin* pin = nullptr;
  while (e->Next(1, &pin, nullptr) == S_OK) pins.push_back(pin);
  e->Release();
  return pins;
}

void ReleaseAll(std::vector<IPin*>& pins) {
  for (IPin* p : pins) p->Release();
  pins.clear();
}

// A source here is any filter without an input pin, so a filter with no pins at all counts as one.
bool IsSource(IBaseFilter* filter) {
  auto pins = PinsOf(filter);
  bool hasInput = false;
  for (IPin* p : pins) {
    PIN_DIRECTION d;
    p->QueryDirection(&d);
    if (d == PINDIR_INPUT) hasInput = true;
  }
  ReleaseAll(pins);
  return !hasInput;
}

// A renderer here: a filter with a connected input and no output pins.
bool IsRenderer(IBaseFilter* filter) {
  auto pins = PinsOf(filter);
  bool hasOutput = false, connectedInput = false;
  for (IPin* p : pins) {
    PIN_DIRECTION d;
    p->QueryDirection(&d);
    if (d == PINDIR_OUTPUT) hasOutput = true;
    IPin* other = nullptr;
    // ConnectedTo hands out a reference to the peer, which is released at once because only the
    // fact of a connection matters.
    if (d == PINDIR_INPUT && SUCCEEDED(p->ConnectedTo(&other))) {
      connectedInput = true;
      other->Release();
    }
  }
  ReleaseAll(pins);
  return connectedInput && !hasOutput;
}

// One object serves every graph interface. m_lock guards the filter list and the state, and is
// recursive because Render calls Connect and Connect calls AddFilter while each holds it.
// m_eventLock guards only the event queue and the completion counts, so GetEvent can block without
// holding up the graph.
class CFilterGraph final : public CComRefCount, public IGraphBuilder,
                           public IMediaControl,
                           public IMediaEventEx,
                           public IMediaSeeking,
                           public IBasicVideo,
                           public IMediaEventSink {
 public:
  // Stops the graph first, then takes the list out under the lock, so the later disconnects and
  // JoinFilterGraph calls run without it. Every connection is broken before any filter leaves the
  // graph and loses the graph's reference.
  ~CFilterGraph() override {
    Stop();
    std::vector<Entry> filters;
    {
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      filters.swap(m_filters);
    }
    for (Entry& e : filters) DisconnectFilter(e.filter);
    for (Entry& e : filters) {
      e.filter->JoinFilterGraph(nullptr, nullptr);
      e.filter->Release();
    }
  }

  // IID_IUnknown maps to the IGraphBuilder base, which is also the pointer CreateFilterGraph
  // returns, so both give the same identity. IMediaEvent and IMediaEventEx share one base.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFilterGraph || iid == IID_IGraphBuilder)
      *object = static_cast<IGraphBuilder*>(this);
    else if (iid == IID_IMediaControl)
      *object = static_cast<IMediaControl*>(this);
    else if (iid == IID_IMediaEvent || iid == IID_IMediaEventEx)
      *object = static_cast<IMediaEventEx*>(this);
    else if (iid == IID_IMediaSeeking)
      *object = static_cast<IMediaSeeking*>(this);
    else if (iid == IID_IBasicVideo)
      *object = static_cast<IBasicVideo*>(this);
    else if (iid == IID_IMediaEventSink)
      *object = static_cast<IMediaEventSink*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRefImpl();
    return S_OK;
  }
  VELMORA_COM_REFCOUNT

  // ---- IFilterGraph
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    if (!filter) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A filter that is already in the graph is refused with E_INVALIDARG rather than added twice.
    for (const Entry& e : m_filters)
      if (e.filter == filter) return E_INVALIDARG;
    std::u16string base = name ? std::u16string(name, WideLength(name)) : std::u16string();
    std::u16string unique = base;
    HRESULT hr = S_OK;
    // A taken name gets " 0001", " 0002" and so on until one is free. Adding "Video Renderer"
    // twice gives "Video Renderer" and then "Video Renderer 0001", and the second call returns the
    // success code VFW_S_DUPLICATE_NAME. A null name starts from an empty one.
    for (int n = 1; NameUsed(unique); ++n) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, " %04d", n);
      unique = base + ToWide(suffix);
      hr = VFW_S_DUPLICATE_NAME;
    }
    // The graph holds this reference until RemoveFilter or the destructor releases it.
    filter->AddRef();
    m_filters.push_back({filter, unique});
    filter->JoinFilterGraph(this, unique.c_str());
    return hr;
  }

  HRESULT RemoveFilter(IBaseFilter* filter) override {
    if (!filter) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter == filter; });
    if (it == m_filters.end()) return VFW_E_NOT_FOUND;
    // Only the filter being removed is stopped; m_state and the other filters keep their state.
    if (m_state != State_Stopped) filter->Stop();
    DisconnectFilter(filter);
    filter->JoinFilterGraph(nullptr, nullptr);
    m_filters.erase(it);
    filter->Release();
    return S_OK;
  }

  HRESULT EnumFilters(IEnumFilters** filters) override {
    if (!filters) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<IBaseFilter*> list;
    for (const Entry& e : m_filters) list.push_back(e.filter);
    *filters = new CEnumInterfaces<IEnumFilters, IBaseFilter>(IID_IEnumFilters, std::move(list));
    return S_OK;
  }

  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override {
    if (!filter || !name) return E_POINTER;
    *filter = nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const std::u16string wanted(name, WideLength(name));
    // Names must match exactly. The filter handed back carries a new reference for the caller.
    for (const Entry& e : m_filters)
      if (e.name == wanted) {
        *filter = e.filter;
        e.filter->AddRef();
        return S_OK;
      }
    return VFW_E_NOT_FOUND;
  }

  HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override {
    if (!out || !in) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Connections change only while the graph is stopped.
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    return out->Connect(in, type);
  }
  HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT Disconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    return pin->Disconnect();
  }
  HRESULT SetDefaultSyncSource() override { return S_OK; }

  // ---- IGraphBuilder
  HRESULT Connect(IPin* out, IPin* in) override {
    if (!out || !in) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state != State_Stopped) return VFW_E_NOT_STOPPED;
    // A direct connection with any type is tried first. Only a video output falls back to putting
    // a colour converter between the two pins.
    HRESULT hr = out->Connect(in, nullptr);
    if (SUCCEEDED(hr)) return hr;
    if (!(PinMajorType(out) == MEDIATYPE_Video)) return VFW_E_CANNOT_CONNECT;
    // Put a colour converter in between.
    IUnknown* created = CreateColourConverter();
    IBaseFilter* converter = nullptr;
    created->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&converter));
    created->Release();
    // The converter joins the graph under a fixed name, with a numbered suffix if that name is
    // taken.
    AddFilter(converter, u"Color Space Converter");
    IPin* convIn = nullptr;
    IPin* convOut = nullptr;
    converter->FindPin(u"Input", &convIn);
    converter->FindPin(u"Output", &convOut);
    hr = out->Connect(convIn, nullptr);
    // Both links must succeed. When the second one fails, RemoveFilter breaks the first as it
    // takes the converter out, and the caller gets VFW_E_CANNOT_CONNECT.
    if (SUCCEEDED(hr)) hr = convOut->Connect(in, nullptr);
    convIn->Release();
    convOut->Release();
    if (FAILED(hr)) {
      RemoveFilter(converter);
      hr = VFW_E_CANNOT_CONNECT;
    }
    // After this only the graph's reference to the converter remains.
    converter->Release();
    return hr;
  }

  HRESULT Render(IPin* out) override {
    if (!out) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The renderer is chosen only by the output pin's major type: video gets a new video renderer,
    // audio a new audio renderer. Any other type is refused before anything is added.
    const GUID major = PinMajorType(out);
    IUnknown* created = nullptr;
    const char16_t* name = nullptr;
    if (major == MEDIATYPE_Video) {
      created = CreateVideoRenderer();
      name = u"Video Renderer";
    } else if (major == MEDIATYPE_Audio) {
      created = CreateAudioRenderer();
      name = u"Default DirectSound Device";
    } else {
      return VFW_E_CANNOT_RENDER;
    }
    IBaseFilter* renderer = nullptr;
    created->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&renderer));
    created->Release();
    AddFilter(renderer, name);
    IPin* in = nullptr;
    renderer->FindPin(u"In", &in);
    // Connect is used rather than ConnectDirect, so a video pin may pass through a colour
    // converter. If it fails, the renderer is taken out again and VFW_E_CANNOT_RENDER replaces the
    // connect error.
    HRESULT hr = Connect(out, in);
    in->Release();
    if (FAILED(hr)) {
      RemoveFilter(renderer);
      hr = VFW_E_CANNOT_RENDER;
    }
    renderer->Release();
    return hr;
  }

  HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
    IBaseFilter* source = nullptr;
    // The file name is also used as the source filter's name.
    HRESULT hr = AddSourceFilter(file, file, &source);
    if (FAILED(hr)) return hr;
    auto pins = PinsOf(source);
    int rendered = 0, failed = 0;
    // Every pin of the source is rendered, and one that fails does not stop the rest.
    for (IPin* p : pins) {
      if (SUCCEEDED(Render(p))) ++rendered;
      else ++failed;
    }
    ReleaseAll(pins);
    // If nothing rendered, the source is taken out again. If some pins rendered and others failed,
    // for example audio rendered but a stream of another major type did not, the result is
    // VFW_S_PARTIAL_RENDER.
    if (rendered == 0) {
      RemoveFilter(source);
      source->Release();
      return VFW_E_CANNOT_RENDER;
    }
    source->Release();
    return failed ? VFW_S_PARTIAL_RENDER : S_OK;
  }

  HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR filterName, IBaseFilter** filter) override {
    if (!file || !filter) return E_POINTER;
    *filter = nullptr;
    std::unique_ptr<CFFmpegInput> input;
    // The path goes to OpenFile as UTF-8, and its failure codes reach the caller unchanged.
    HRESULT hr = CFFmpegInput::OpenFile(ToUtf8(file), &input);
    if (FAILED(hr)) return hr;
    auto* source = new CMediaSourceFilter(std::move(input));
    // VFW_S_DUPLICATE_NAME counts as success here. On failure the reference taken by new is
    // released.
    hr = AddFilter(source, filterName ? filterName : file);
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
    *filter = source;
    return S_OK;
  }

  HRESULT Abort() override { return S_OK; }
  HRESULT ShouldOperationContinue() override { return S_OK; }

  // ---- IMediaControl
  HRESULT Run() override {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A second Run does nothing. From Stopped or Paused, RunFilters runs the filters directly
    // without pausing them first.
    if (m_state == State_Running) return S_OK;
    RunFilters();
    m_state = State_Running;
    return S_OK;
  }

  HRESULT Pause() override {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Paused) return S_OK;
    PauseFilters();
    m_state = State_Paused;
    return S_OK;
  }

  HRESULT Stop() override {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Filters are stopped even when the graph is already stopped. This sets m_filtersStopped, so
    // the next Run or Pause starts a new stream.
    StopFilters();
    m_state = State_Stopped;
    return S_OK;
  }

  HRESULT GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    *state = m_state;
    return S_OK;
  }

  HRESULT StopWhenReady() override {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A graph that is not paused is paused before it is stopped, so a running graph goes Running,
    // Paused, Stopped.
    if (m_state != State_Paused) PauseFilters();
    StopFilters();
    m_state = State_Stopped;
    return S_OK;
  }

  // ---- IMediaEventEx
  HRESULT GetEventHandle(OAEVENT* handle) override {
    if (!handle) return E_POINTER;
    *handle = 0;
    return E_NOTIMPL;
  }

  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override {
    if (!code || !param1 || !param2) return E_POINTER;
    std::unique_lock<std::mutex> lock(m_eventLock);
    auto ready = [&] { return !m_events.empty(); };
    // A negative timeout waits until an event arrives. Otherwise the call returns E_ABORT if none
    // arrives within msTimeout milliseconds, and 0 makes it a poll.
    if (msTimeout < 0) m_eventCv.wait(lock, ready);
    else if (!m_eventCv.wait_for(lock, std::chrono::milliseconds(msTimeout), ready)) return E_ABORT;
    // Events come out in the order Notify queued them.
    const GraphEvent e = m_events.front();
    m_events.pop_front();
    *code = e.code;
    *param1 = e.param1;
    *param2 = e.param2;
    return S_OK;
  }

  HRESULT WaitForCompletion(LONG msTimeout, LONG* code) override {
    if (!code) return E_POINTER;
    *code = 0;
    // The deadline is fixed once, so other events taken on the way do not extend the wait: a 1000
    // ms wait that meets another event at 300 ms waits about 700 ms more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout < 0 ? 0 : msTimeout);
    for (;;) {
      LONG c;
      LONG_PTR p1, p2;
      LONG left = -1;
      if (msTimeout >= 0) {
        left = static_cast<LONG>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left < 0) left = 0;
      }
      // A negative msTimeout leaves left at -1, so each GetEvent waits without a limit.
      if (GetEvent(&c, &p1, &p2, left) != S_OK) return VFW_E_TIMEOUT;
      // Events other than these three are removed from the queue and dropped.
      if (c == EC_COMPLETE || c == EC_USERABORT || c == EC_ERRORABORT) {
        *code = c;
        return S_OK;
      }
    }
  }

  HRESULT CancelDefaultHandling(LONG) override { return S_OK; }
  HRESULT RestoreDefaultHandling(LONG) override { return S_OK; }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) override {
    std::lock_guard<std::mutex> lock(m_eventLock);
    // These values are only stored here and returned by GetNotifyWindow; Notify posts nothing to
    // the window.
    m_notifyWindow = window;
    m_notifyMessage = message;
    m_notifyInstance = instance;
    return S_OK;
  }
  HRESULT SetNotifyFlags(LONG flags) override {
    m_notifyFlags = flags;
    return S_OK;
  }
  HRESULT GetNotifyFlags(LONG* flags) override {
    if (!flags) return E_POINTER;
    *flags = m_notifyFlags;
    return S_OK;
  }
  HRESULT GetNotifyWindow(OAHWND* window, LONG* message, LONG_PTR* instance) override {
    std::lock_guard<std::mutex> lock(m_eventLock);
    if (window) *window = m_notifyWindow;
    if (message) *message = m_notifyMessage;
    if (instance) *instance = m_notifyInstance;
    return S_OK;
  }

  // ---- IMediaEventSink
  HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override {
    std::lock_guard<std::mutex> lock(m_eventLock);
    if (code == EC_COMPLETE) {
      // One EC_COMPLETE a stream, when its last renderer has finished.
      if (++m_completeCount != m_completeNeeded) return S_OK;
      param2 = 0;
    }
    m_events.push_back({code, param1, param2});
    // Wakes every GetEvent waiter, including one inside WaitForCompletion.
    m_eventCv.notify_all();
    return S_OK;
  }

  // The queue length, read under the event lock, for DShowQueuedGraphEvents.
  std::size_t QueuedEvents() {
    std::lock_guard<std::mutex> lock(m_eventLock);
    return m_events.size();
  }

  // ---- IMediaSeeking (through the source)
  HRESULT GetCapabilities(DWORD* capabilities) override {
    // Seeking calls go to the first filter in list order that offers IMediaSeeking; if none does,
    // the result is E_NOTIMPL.
    return WithSeeking([&](IMediaSeeking* s) { return s->GetCapabilities(capabilities); });
  }
  HRESULT IsFormatSupported(const GUID* format) override {
    return WithSeeking([&](IMediaSeeking* s) { return s->IsFormatSupported(format); });
  }
  HRESULT SetTimeFormat(const GUID* format) override {
    return WithSeeking([&](IMediaSeeking* s) { return s->SetTimeFormat(format); });
  }
  HRESULT GetTimeFormat(GUID* format) override {
    return WithSeeking([&](IMediaSeeking* s) { return s->GetTimeFormat(format); });
  }
  HRESULT GetDuration(LONGLONG* duration) override {
    return WithSeeking([&](IMediaSeeking* s) { return s->GetDuration(duration); });
  }
  HRESULT GetStopPosition(LONGLONG* stop) override {
    return WithSeeking([&](IMediaSeeking* s) { return s->GetStopPosition(stop); });
  }
  HRESULT GetCurrentPosition(LONGLONG* current) override {
    return WithSeeking([&](IMediaSeeking* s) { return s->GetCurrentPosition(current); });
  }
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override {
    return WithSeeking([&](IMediaSeeking* s) { return s->GetPositions(current, stop); });
  }
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ComRef<IMediaSeeking> s;
    if (!FindSeeking(&s.p)) return E_NOTIMPL;
    const FILTER_STATE state = m_state;
    // A running graph restarts from the new position with a fresh stream clock.
    if (state != State_Stopped) StopFilters();
    const HRESULT hr = s->SetPositions(current, currentFlags, stop, stopFlags);
    // The former state is restored. StopFilters set m_filtersStopped, so completions are counted
    // afresh for the new position. The source's result is returned whether or not the restart
    // happens.
    if (state == State_Running) RunFilters();
    else if (state == State_Paused) PauseFilters();
    return hr;
  }

  // ---- IBasicVideo (through the video renderer)
  HRESULT get_AvgTimePerFrame(REFTIME* time) override {
    if (!time) return E_POINTER;
    VIDEOINFOHEADER vih{};
    if (!VideoFormat(&vih)) return VFW_E_NOT_CONNECTED;
    *time = static_cast<double>(vih.AvgTimePerFrame) / UNITS;
    return S_OK;
  }
  HRESULT get_SourceWidth(LONG* width) override { return GetVideoSize(width, nullptr); }
  HRESULT get_SourceHeight(LONG* height) override { return GetVideoSize(nullptr, height); }
  HRESULT GetVideoSize(LONG* width, LONG* height) override {
    VIDEOINFOHEADER vih{};
    if (!VideoFormat(&vih)) return VFW_E_NOT_CONNECTED;
    if (width) *width = vih.bmiHeader.biWidth;
    // The sign of biHeight gives only the row order, so the magnitude is returned: -480 gives 480.
    if (height) *height = vih.bmiHeader.biHeight < 0 ? -vih.bmiHeader.biHeight : vih.bmiHeader.biHeight;
    return S_OK;
  }
  HRESULT GetCurrentImage(LONG* bufferSize, LONG* image) override {
    if (!bufferSize) return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CVideoRendererFilter* renderer = VideoRenderer();
    VIDEOINFOHEADER vih{};
    if (!renderer || !renderer->GetFormat(&vih)) return VFW_E_NOT_CONNECTED;
    // The image is a BITMAPINFOHEADER followed by the pixels. For 640×480 RGB24, biSizeImage is
    // 921600, so 40 + 921600 gives 921640 bytes.
    const LONG needed = static_cast<LONG>(sizeof(BITMAPINFOHEADER) + vih.bmiHeader.biSizeImage);
    // A null image asks only for the size needed.
    if (!image) {
      *bufferSize = needed;
      return S_OK;
    }
    // A buffer that is too small leaves *bufferSize unchanged.
    if (*bufferSize < needed) return E_OUTOFMEMORY;
    if (m_state == State_Stopped) {
      // A stopped graph shows the frame at the current position the way a paused one does.
      renderer->ClearImage();
      PauseFilters();
      StopFilters();
    }
    std::vector<BYTE> dib;
    // The copy must match the size worked out from the format exactly; otherwise the call returns
    // E_FAIL.
    if (!renderer->CopyImage(&dib) || dib.size() != static_cast<std::size_t>(needed)) return E_FAIL;
    std::memcpy(image, dib.data(), dib.size());
    *bufferSize = needed;
    return S_OK;
  }

 private:
  // filter carries the graph's reference from AddFilter; name is unique within the graph.
  struct Entry {
    IBaseFilter* filter;
    std::u16string name;
  };

  bool NameUsed(const std::u16string& name) const {
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.name == name; });
  }

  // Each connection is broken at both ends, peer first. The method is static because the
  // destructor calls it on a list it has already taken out of m_filters.
  static void DisconnectFilter(IBaseFilter* filter) {
    auto pins = PinsOf(filter);
    for (IPin* p : pins) {
      IPin* other = nullptr;
      if (SUCCEEDED(p->ConnectedTo(&other))) {
        other->Disconnect();
        p->Disconnect();
        other->Release();
      }
    }
    ReleaseAll(pins);
  }

  // There are only two groups, each kept in order of adding. With S, R and C added in that order,
  // where S is the only source, Ordered(false) gives R, C, S so downstream filters are ready
  // before the source delivers, and Ordered(true) gives S, R, C so the source stops feeding first.
  std::vector<IBaseFilter*> Ordered(bool sourcesFirst) {
    std::vector<IBaseFilter*> sources, others;
    for (const Entry& e : m_filters) (IsSource(e.filter) ? sources : others).push_back(e.filter);
    std::vector<IBaseFilter*> out = sourcesFirst ? sources : others;
    const auto& rest = sourcesFirst ? others : sources;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  }

  void RunFilters() {
    BeginStreamIfStopped();
    // Every filter gets the same start time, taken once here.
    const REFERENCE_TIME start = DShowReferenceTime();
    for (IBaseFilter* f : Ordered(false)) f->Run(start);
  }

  void PauseFilters() {
    BeginStreamIfStopped();
    for (IBaseFilter* f : Ordered(false)) f->Pause();
  }

  void StopFilters() {
    for (IBaseFilter* f : Ordered(true)) f->Stop();
    m_filtersStopped = true;
  }

  // Filters that leave Stopped start a new stream: their renderers have forgotten their end of
  // stream, so the completion is counted afresh. An EC_COMPLETE of an earlier stream that is
  // still unread no longer holds and goes: a movie stepped by seeks (each one a new stream that
  // ends a frame later) would otherwise leave one behind per step for as long as it is shown.
  void BeginStreamIfStopped() {
    if (!m_filtersStopped) return;
    m_filtersStopped = false;
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_completeCount = 0;
    m_completeNeeded = 0;
    // The renderers are counted when the stream begins: a graph with a video and an audio renderer
    // needs two EC_COMPLETEs.
    for (const Entry& e : m_filters)
      if (IsRenderer(e.filter)) ++m_completeNeeded;
    std::erase_if(m_events, [](const GraphEvent& e) { return e.code == EC_COMPLETE; });
  }

  template <class F>
  HRESULT WithSeeking(F call) {
    ComRef<IMediaSeeking> s;
    // ComRef releases the seeking interface once the call returns.
    if (!FindSeeking(&s.p)) return E_NOTIMPL;
    return call(s.p);
  }

  bool FindSeeking(IMediaSeeking** seeking) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const Entry& e : m_filters)
      if (SUCCEEDED(e.filter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking)))) return true;
    return false;
  }

  CVideoRendererFilter* VideoRenderer() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const Entry& e : m_filters)
      if (auto* r = dynamic_cast<CVideoRendererFilter*>(e.filter)) return r;
    return nullptr;
  }

  bool VideoFormat(VIDEOINFOHEADER* vih) {
    CVideoRendererFilter* r = VideoRenderer();
    return r && r->GetFormat(vih);
  }

  std::recursive_mutex m_lock;
  std::vector<Entry> m_filters;
  FILTER_STATE m_state = State_Stopped;
  // Starts true, so the first Run or Pause counts the renderers.
  bool m_filtersStopped = true;
  std::mutex m_eventLock;
  std::condition_variable m_eventCv;
  std::deque<GraphEvent> m_events;
  int m_completeNeeded = 0, m_completeCount = 0;
  OAHWND m_notifyWindow = 0;
  LONG m_notifyMessage = 0;
  LONG_PTR m_notifyInstance = 0;
  LONG m_notifyFlags = 0;
};

}  // namespace

// The object is cast through IGraphBuilder, so the pointer returned matches what QueryInterface
// gives for IID_IUnknown.
IUnknown* CreateFilterGraph() { return static_cast<IGraphBuilder*>(new CFilterGraph); }

}  // namespace dshow

std::size_t DShowQueuedGraphEvents(IUnknown* graph) {
  IMediaEventSink* sink = nullptr;
  if (!graph || FAILED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) return 0;
  // Returns 0 for a null graph or for one that is not a CFilterGraph. The class is reached through
  // its IMediaEventSink base.
  auto* filterGraph = dynamic_cast<dshow::CFilterGraph*>(sink);
  const std::size_t queued = filterGraph ? filterGraph->QueuedEvents() : 0;
  sink->Release();
  return queued;
}
