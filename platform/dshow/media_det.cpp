// The media detector: the streams of a file, and the bitmap-grab graph
// source -> sample grabber (RGB24) -> null renderer for its video stream.
#include "dshow/enumerators.h"
#include "dshow/factory.h"
#include "dshow/ffmpeg_input.h"
#include "dshow/filters.h"

namespace dshow {

namespace {

// The detector opens the file with CFFmpegInput in put_Filename and records one entry per stream
// in m_streams, video first, then audio. The stream getters read that input. EnterBitmapGrabMode
// builds a separate graph on m_path whose grabber GetSampleGrabber then hands out. Clear, from
// put_Filename and the destructor, drops the graph, input and stream list together.
class CMediaDet final : public CComRefCount, public IMediaDet {
 public:
  // Clear stops the grab graph through IMediaControl before releasing it.
  ~CMediaDet() override { Clear(); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    return QuerySingle(static_cast<IMediaDet*>(this), iid, IID_IMediaDet, object);
  }
  VELMORA_COM_REFCOUNT

  HRESULT get_Filter(IUnknown** filter) override {
    if (!filter) return E_POINTER;
    *filter = m_source;
    if (m_source) m_source->AddRef();
    // S_FALSE with a null pointer until EnterBitmapGrabMode has added a source filter; on success
    // the caller owns the added reference.
    return m_source ? S_OK : S_FALSE;
  }
  HRESULT put_Filter(IUnknown*) override { return E_NOTIMPL; }

  HRESULT get_OutputStreams(LONG* count) override {
    if (!count) return E_POINTER;
    // Stream queries need a file opened by put_Filename; without one they fail with E_INVALIDARG
    // instead of reporting zero streams.
    if (!m_input) return E_INVALIDARG;
    *count = static_cast<LONG>(m_streams.size());
    return S_OK;
  }
  HRESULT get_CurrentStream(LONG* stream) override {
    if (!stream) return E_POINTER;
    *stream = m_current;
    return S_OK;
  }
  HRESULT put_CurrentStream(LONG stream) override {
    // The index must name an entry of m_streams: a file with video and audio has 0 for video and 1
    // for audio.
    if (!m_input || stream < 0 || stream >= static_cast<LONG>(m_streams.size())) return E_INVALIDARG;
    m_current = stream;
    return S_OK;
  }
  HRESULT get_StreamType(GUID* type) override {
    if (!type) return E_POINTER;
    if (!m_input) return E_INVALIDARG;
    *type = m_streams[m_current] ? MEDIATYPE_Video : MEDIATYPE_Audio;
    return S_OK;
  }
  HRESULT get_StreamTypeB(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_StreamLength(double* seconds) override {
    if (!seconds) return E_POINTER;
    if (!m_input) return E_INVALIDARG;
    *seconds = static_cast<double>(m_input->Duration()) / UNITS;
    return S_OK;
  }
  HRESULT get_Filename(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = SysAllocStringLen(m_path.data(), static_cast<UINT>(m_path.size()));
    return S_OK;
  }
  HRESULT put_Filename(BSTR name) override {
    // Clear runs first, so a null name or a failed open leaves no input, no streams, no graph and
    // m_current at 0.
    Clear();
    if (!name) return E_POINTER;
    // The UTF-16 path is kept for EnterBitmapGrabMode, whose source filter opens the file again;
    // the UTF-8 copy is only for CFFmpegInput.
    m_path.assign(name, WideLength(name));
    const HRESULT hr = CFFmpegInput::OpenFile(ToUtf8(name), &m_input);
    if (FAILED(hr)) return hr;
    // Push order fixes the indexes: video, when present, is index 0.
    if (m_input->HasVideo()) m_streams.push_back(true);
    if (m_input->HasAudio()) m_streams.push_back(false);
    return S_OK;
  }
  HRESULT GetBitmapBits(double, LONG*, char*, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT WriteBitmapBits(double, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT get_StreamMediaType(AM_MEDIA_TYPE* type) override {
    if (!type) return E_POINTER;
    if (!m_input) return E_INVALIDARG;
    CMediaType mt;
    if (m_streams[m_current]) m_input->FillVideoType(&mt);
    else m_input->FillAudioType(&mt);
    // Deep copy into the caller's struct, which the caller must free, for example with
    // FreeMediaType.
    return CopyMediaType(type, &mt);
  }
  HRESULT GetSampleGrabber(ISampleGrabber** grabber) override {
    if (!grabber) return E_POINTER;
    *grabber = m_grabber;
    // Fails with a null pointer until EnterBitmapGrabMode has built the graph.
    if (!m_grabber) return E_NOINTERFACE;
    m_grabber->AddRef();
    return S_OK;
  }
  HRESULT get_FrameRate(double* rate) override {
    if (!rate) return E_POINTER;
    if (!m_input || !m_input->HasVideo()) return E_INVALIDARG;
    *rate = static_cast<double>(m_input->FrameRateNum()) / m_input->FrameRateDen();
    return S_OK;
  }

  HRESULT EnterBitmapGrabMode(double seconds) override {
    if (!m_input) return E_INVALIDARG;
    // When the graph already exists the call returns at once and does not seek to the new time.
    if (m_graph) return S_OK;
    // Only a video current stream can be grabbed.
    if (!m_streams[m_current]) return VFW_E_INVALID_MEDIA_TYPE_FOR_GRAB;
    IUnknown* created = CreateFilterGraph();
    created->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&m_graph));
    created->Release();
    // The graph adds its own source filter for the path rather than reusing m_input.
    HRESULT hr = m_graph->AddSourceFilter(m_path.c_str(), u"Source", &m_source);
    if (FAILED(hr)) return Fail(hr);
    created = CreateSampleGrabber();
    IBaseFilter* grabberFilter = nullptr;
    created->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&grabberFilter));
    created->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&m_grabber));
    created->Release();
    CMediaType wanted;
    wanted.SetType(&MEDIATYPE_Video);
    wanted.SetSubtype(&MEDIASUBTYPE_RGB24);
    wanted.SetFormatType(&FORMAT_VideoInfo);
    // The grabber is limited to RGB24 video before connection, so the source's output must be
    // accepted as RGB24.
    m_grabber->SetMediaType(&wanted);
    m_graph->AddFilter(grabberFilter, u"BitBucket");
    created = CreateNullRenderer();
    IBaseFilter* nullRenderer = nullptr;
    created->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&nullRenderer));
    created->Release();
    m_graph->AddFilter(nullRenderer, u"NullRenderer");
    IPin* sourceOut = nullptr;
    IPin* grabIn = nullptr;
    IPin* grabOut = nullptr;
    IPin* nullIn = nullptr;
    // FindPin leaves a pointer null when no pin of that name exists; a missing source pin becomes
    // VFW_E_NOT_FOUND below.
    m_source->FindPin(u"Output", &sourceOut);
    grabberFilter->FindPin(u"Input", &grabIn);
    grabberFilter->FindPin(u"Output", &grabOut);
    nullRenderer->FindPin(u"In", &nullIn);
    hr = sourceOut ? m_graph->Connect(sourceOut, grabIn) : VFW_E_NOT_FOUND;
    if (SUCCEEDED(hr)) hr = m_graph->Connect(grabOut, nullIn);
    // The references added by FindPin and QueryInterface are released whether or not the
    // connections succeeded.
    for (IPin* p : {sourceOut, grabIn, grabOut, nullIn})
      if (p) p->Release();
    grabberFilter->Release();
    nullRenderer->Release();
    // On failure the whole graph is torn down, so a later call builds it again from nothing.
    if (FAILED(hr)) return Fail(hr);
    IMediaSeeking* seeking = nullptr;
    if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)))) {
      // Seconds become 100 ns units (1.5 gives 15000000); the seek happens only if the graph
      // exposes IMediaSeeking, and its result is not checked.
      LONGLONG t = static_cast<LONGLONG>(seconds * UNITS);
      seeking->SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
      seeking->Release();
    }
    return S_OK;
  }

 private:
  static constexpr HRESULT VFW_E_INVALID_MEDIA_TYPE_FOR_GRAB = MakeHResult(0x80040248u);

  // Releases the partly built graph and passes the error through.
  HRESULT Fail(HRESULT hr) {
    ReleaseGraph();
    return hr;
  }

  // Grabber and source references go first; the graph is then stopped before the reference held
  // here is released. All three pointers end null, so the method can run again.
  void ReleaseGraph() {
    if (m_grabber) m_grabber->Release();
    if (m_source) m_source->Release();
    m_grabber = nullptr;
    m_source = nullptr;
    if (m_graph) {
      IMediaControl* control = nullptr;
      if (SUCCEEDED(m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
        control->Stop();
        control->Release();
      }
      m_graph->Release();
    }
    m_graph = nullptr;
  }

  void Clear() {
    ReleaseGraph();
    m_input.reset();
    m_streams.clear();
    m_current = 0;
  }

  std::u16string m_path;
  std::unique_ptr<CFFmpegInput> m_input;
  // One entry per stream, in put_Filename's push order.
  std::vector<bool> m_streams;  // true: video
  LONG m_current = 0;
  IGraphBuilder* m_graph = nullptr;
  IBaseFilter* m_source = nullptr;
  ISampleGrabber* m_grabber = nullptr;
};

}  // namespace

IUnknown* CreateMediaDet() { return static_cast<IMediaDet*>(new CMediaDet); }

}  // namespace dshow
