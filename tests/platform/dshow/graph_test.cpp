/*
 * Builds DirectShow filter graphs over clips made once per suite in a temporary directory, with
 * SDL's dummy audio driver so that sound plays without a device. SetUp gives each test a new
 * graph, and TearDown releases it. ConnectToRenderer adds a file's source and a renderer, connects
 * the source's Output pin to the renderer's In pin, records the subtype they agreed on and returns
 * the filter count. The tests then drive the graph through seeking, video, control and event
 * interfaces, and through a sample grabber reached from a media detector and a renderer that
 * counts ends of stream. The last tests check COM creation rules and that a virtual capture device
 * can be bound more than once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "clip_maker.h"
#include "graph_helpers.h"
#include "wait_until.h"
#include "dshow/dshow.h"
#include "dshow/vfw.h"
#include "win/cp932.h"

namespace {

// Text that is not valid UTF-8 becomes an empty string.
std::u16string Wide(const std::string& text) { return win::Utf8ToUtf16(text).value_or(u""); }

// Null unless QueryInterface fills the pointer; the caller owns the reference it returns.
template <class T>
T* Query(IUnknown* object, REFIID iid) {
  T* out = nullptr;
  object->QueryInterface(iid, reinterpret_cast<void**>(&out));
  return out;
}

struct Graph : ::testing::Test {
  static void SetUpTestSuite() {
    // Set before any graph plays, so that sound renderers open SDL's dummy driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = testclip::TempDir("graph");
    ASSERT_TRUE(testclip::MakeClip(Path("rgb.avi"), {32, 24, 30, 30, "rawvideo"}));
    ASSERT_TRUE(testclip::MakeClip(Path("yuv.avi"), {32, 24, 30, 30, "mjpeg"}));
    // The playback test counts this clip as ten seconds long, and the stepping test seeks within
    // it.
    ASSERT_TRUE(testclip::MakeClip(Path("long.avi"), {16, 16, 300, 30, "rawvideo"}));
    ASSERT_TRUE(testclip::MakeWave(Path("tone.wav"), 1.0, 22050, 1));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
  }
  void TearDown() override { graph->Release(); }
  static std::string Path(const char* name) { return (dir / name).string(); }

  // Adds the file's source and a renderer of the class, connects them; returns the number of
  // filters.
  int ConnectToRenderer(const char* file, const GUID& rendererClass) {
    IBaseFilter* renderer = nullptr;
    // The result is not checked; the renderer is handed on as it is.
    CoCreateInstance(rendererClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&renderer));
    return ConnectToRenderer(file, renderer);
  }

  // The same with the given renderer, whose reference it takes over.
  int ConnectToRenderer(const char* file, IBaseFilter* renderer) {
    IBaseFilter* source = nullptr;
    EXPECT_EQ(graph->AddSourceFilter(Wide(Path(file)).c_str(), u"Source", &source), S_OK);
    graph->AddFilter(renderer, u"Renderer");
    IPin* out = nullptr;
    IPin* in = nullptr;
    source->FindPin(u"Output", &out);
    renderer->FindPin(u"In", &in);
    EXPECT_EQ(graph->Connect(out, in), S_OK);
    AM_MEDIA_TYPE mt{};
    in->ConnectionMediaType(&mt);
    // The subtype is copied out before FreeMediaType frees the type's format block.
    connectedSubtype = mt.subtype;
    FreeMediaType(mt);
    for (IUnknown* u : {static_cast<IUnknown*>(out), static_cast<IUnknown*>(in), static_cast<IUnknown*>(source),
                        static_cast<IUnknown*>(renderer)})
      u->Release();
    // The count includes any filter that Connect inserted between the two.
    return static_cast<int>(testgraph::Members(graph).size());
  }

  IGraphBuilder* graph = nullptr;
  GUID connectedSubtype{};
  static inline std::filesystem::path dir;
};

TEST_F(Graph, ConnectsDirectlyOrThroughAColourConverter) {
  // Raw video connects straight to the renderer: two filters, RGB24.
  EXPECT_EQ(ConnectToRenderer("rgb.avi", CLSID_VideoRenderer), 2);
  EXPECT_EQ(connectedSubtype, MEDIASUBTYPE_RGB24);
  // A new graph is needed for the second clip; TearDown releases this one.
  graph->Release();
  CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, reinterpret_cast<void**>(&graph));
  // The MJPEG clip needs a converter as a third filter, and the renderer still receives RGB24.
  EXPECT_EQ(ConnectToRenderer("yuv.avi", CLSID_VideoRenderer), 3);
  EXPECT_EQ(connectedSubtype, MEDIASUBTYPE_RGB24);
  IBaseFilter* converter = nullptr;
  EXPECT_EQ(graph->FindFilterByName(u"Color Space Converter", &converter), S_OK);
  if (converter) converter->Release();
}

TEST_F(Graph, SeeksByFrameAndShowsTheFrameOfAStoppedGraph) {
  ASSERT_EQ(graph->RenderFile(Wide(Path("yuv.avi")).c_str(), nullptr), S_OK);
  IMediaSeeking* seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  IBasicVideo* video = Query<IBasicVideo>(graph, IID_IBasicVideo);
  ASSERT_TRUE(seeking && video);
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_OK);
  // S_FALSE is the answer for an unsupported format, so a plain SUCCEEDED check would not tell the
  // two apart.
  EXPECT_EQ(seeking->IsFormatSupported(&TIME_FORMAT_BYTE), S_FALSE);
  EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG duration = 0, position = -1;
  seeking->GetDuration(&duration);
  EXPECT_EQ(duration, 30);
  LONGLONG target = 17;
  // Only the start moves; the stop position is left as it was.
  seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  seeking->GetCurrentPosition(&position);
  EXPECT_EQ(position, 17);
  LONG size = 0;
  ASSERT_EQ(video->GetCurrentImage(&size, nullptr), S_OK);
  // A 40-byte BITMAPINFOHEADER plus 32 x 24 texels at 3 bytes each: 40 + 2304 = 2344. Rows of 96
  // bytes need no padding.
  EXPECT_EQ(size, 40 + 32 * 3 * 24);
  // Rounded up to whole LONGs: 2344 / 4 + 1 = 587 LONGs, or 2348 bytes, aligned for the header.
  std::vector<LONG> image(static_cast<std::size_t>(size) / 4 + 1);
  LONG small = size - 1;
  // A buffer one byte too small is refused.
  EXPECT_EQ(video->GetCurrentImage(&small, image.data()), E_OUTOFMEMORY);
  ASSERT_EQ(video->GetCurrentImage(&size, image.data()), S_OK);
  const auto* bits = reinterpret_cast<const BYTE*>(image.data()) + 40;
  // The DIB is stored bottom-up, so row 23 is the picture's top row. Offset 23 * 96 + 1 = 2209 is
  // that row's first green byte in BGR order, and frame 17 expects about 136.
  EXPECT_NEAR(bits[23 * 96 + 1], 17 * 8, 10);  // green of the top row: the frame number
  REFTIME perFrame = 0;
  video->get_AvgTimePerFrame(&perFrame);
  EXPECT_NEAR(perFrame, 1.0 / 30, 1e-6);
  seeking->Release();
  video->Release();
}

TEST_F(Graph, StopEndsAPacedPlaybackAtOnce) {
  ASSERT_EQ(graph->RenderFile(Wide(Path("long.avi")).c_str(), nullptr), S_OK);  // ten seconds
  IMediaControl* control = Query<IMediaControl>(graph, IID_IMediaControl);
  IMediaEvent* events = Query<IMediaEvent>(graph, IID_IMediaEvent);
  IMediaSeeking* seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  ASSERT_EQ(control->Run(), S_OK);
  // stopped while the frames are on their way
  EXPECT_TRUE(testsupport::WaitUntil([seeking] {
    LONGLONG position = 0;
    seeking->GetCurrentPosition(&position);
    return position > 0;
  }));
  seeking->Release();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(control->Stop(), S_OK);
  // Far less than the ten seconds a stop that lets the playback run out would take: whatever
  // else the machine does, a stop at once stays below it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  LONG code = 0;
  // After a stop, no completion arrives, so the wait gives up after 50 ms.
  EXPECT_EQ(events->WaitForCompletion(50, &code), VFW_E_TIMEOUT);
  control->Release();
  events->Release();
}

TEST_F(Graph, RendersSoundFilesAndRefusesOthers) {
  EXPECT_EQ(graph->RenderFile(Wide(Path("tone.wav")).c_str(), nullptr), S_OK);
  IBaseFilter* renderer = nullptr;
  // Rendering a wave must have added the sound renderer under this name.
  EXPECT_EQ(graph->FindFilterByName(u"Default DirectSound Device", &renderer), S_OK);
  if (renderer) renderer->Release();
  const std::string junk = Path("junk.avi");
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  std::fputs("not a movie at all", f);
  std::fclose(f);
  EXPECT_TRUE(FAILED(graph->RenderFile(Wide(junk).c_str(), nullptr)));
  // A missing file gives a file-not-found result, while junk only has to fail.
  EXPECT_EQ(graph->RenderFile(Wide(Path("missing.avi")).c_str(), nullptr), HRESULT_FROM_WIN32_FILE_NOT_FOUND);
}

// Lives on the stack, so AddRef and Release return constants and never delete it. Only BufferCB
// counts, the method the grabber calls in mode 1.
struct CountingCallback : ISampleGrabberCB {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT SampleCB(double, IMediaSample*) override { return S_OK; }
  HRESULT BufferCB(double, BYTE*, LONG length) override {
    ++calls;
    bytes = length;
    return S_OK;
  }
  // Atomic because the grabber calls back on its streaming thread while the test thread reads the
  // counts.
  std::atomic<int> calls{0};
  std::atomic<LONG> bytes{0};
};

TEST_F(Graph, OneShotGrabberTakesOneFrameAndEnds) {
  IMediaDet* det = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, reinterpret_cast<void**>(&det)),
            S_OK);
  const std::u16string name = Wide(Path("rgb.avi"));
  BSTR bstr = SysAllocString(name.c_str());
  ASSERT_EQ(det->put_Filename(bstr), S_OK);
  SysFreeString(bstr);
  LONG streams = 0;
  det->get_OutputStreams(&streams);
  EXPECT_EQ(streams, 1);
  double rate = 0;
  det->get_FrameRate(&rate);
  EXPECT_NEAR(rate, 30.0, 1e-9);
  // Grab mode at time 0 builds the detector's own graph with a sample grabber in it.
  ASSERT_EQ(det->EnterBitmapGrabMode(0.0), S_OK);
  ISampleGrabber* grabber = nullptr;
  ASSERT_EQ(det->GetSampleGrabber(&grabber), S_OK);
  CountingCallback callback;
  grabber->SetCallback(&callback, 1);
  // One shot: after one sample the stream ends, so the completion below arrives.
  grabber->SetOneShot(TRUE);
  IBaseFilter* filter = Query<IBaseFilter>(grabber, IID_IBaseFilter);
  FILTER_INFO info{};
  filter->QueryFilterInfo(&info);
  // The graph comes from the grabber's filter info, and that reference is released with the rest
  // at the end.
  IMediaControl* control = Query<IMediaControl>(info.pGraph, IID_IMediaControl);
  IMediaEvent* events = Query<IMediaEvent>(info.pGraph, IID_IMediaEvent);
  control->Run();
  LONG code = 0;
  // Bounded by the hang guard, so a stream that never ends fails the test instead of blocking it.
  EXPECT_EQ(events->WaitForCompletion(static_cast<LONG>(velmTestTime(kHangGuard).count()), &code), S_OK);
  EXPECT_EQ(callback.calls, 1);
  // One RGB24 frame of 32 x 24 is 2304 bytes.
  EXPECT_EQ(callback.bytes, 32 * 3 * 24);
  control->Stop();
  for (IUnknown* u : {static_cast<IUnknown*>(control), static_cast<IUnknown*>(events),
                      static_cast<IUnknown*>(info.pGraph), static_cast<IUnknown*>(filter),
                      static_cast<IUnknown*>(grabber), static_cast<IUnknown*>(det)})
    u->Release();
}

// A null renderer that counts the ends of stream it is handed, so that a test knows a stream
// has ended without taking the graph's events.
class EndCountingRenderer final : public CBaseRenderer {
 public:
  EndCountingRenderer() : CBaseRenderer(CLSID_NullRenderer, "End Counting Renderer", nullptr, nullptr) {}
  // Accepting any type lets raw video connect with no converter, which gives the two filters the
  // test expects.
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
  // Called on the streaming thread, which is why ends is atomic.
  void OnEndOfStream() override { ++ends; }
  std::atomic<int> ends{0};
};

// The movie layer shows a frame by seeking start and stop to it on the running graph: each
// step is a stream that ends one frame later, and nobody takes those events.
TEST_F(Graph, AMovieSteppedBySeeksKeepsOnlyItsLastCompletion) {
  auto* renderer = new EndCountingRenderer;
  // ConnectToRenderer releases the reference it takes over, so this extra one keeps the object
  // alive until the release at the end.
  renderer->AddRef();  // kept for the count after the graph has taken its own
  ASSERT_EQ(ConnectToRenderer("long.avi", renderer), 2);
  IMediaControl* control = Query<IMediaControl>(graph, IID_IMediaControl);
  IMediaEvent* events = Query<IMediaEvent>(graph, IID_IMediaEvent);
  IMediaSeeking* seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
  auto showFrame = [&](int frame) {
    // Times are in 100 ns units. Frame 12 gives 12 * 10000000 / 30 + 1 = 4000001, and the stop
    // equals the start, so each step's stream ends right after its frame.
    LONGLONG at = frame * UNITS / 30 + 1, stop = at;
    return seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, &stop,
                                 AM_SEEKING_AbsolutePositioning);
  };
  // Set before Run, so the first stream is the first end counted.
  ASSERT_EQ(showFrame(0), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  constexpr int kSteps = 60;
  for (int step = 1; step <= kSteps; ++step) {
    // Each seek waits for the previous step's end, so the ends counted match the steps one for
    // one.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return renderer->ends == step; })) << step;
    ASSERT_EQ(showFrame(step % 30), S_OK);
  }
  // The first position plus 60 steps makes 61 ends.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return renderer->ends == kSteps + 1; }));
  // A stop leaves the last completion for its reader; only a new stream drops it.
  control->Stop();
  EXPECT_EQ(DShowQueuedGraphEvents(graph), 1u);
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  // With a timeout of 0 and an empty queue, GetEvent returns E_ABORT.
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  // A reader that waits for the end of a step still sees it.
  ASSERT_EQ(control->Run(), S_OK);
  ASSERT_EQ(showFrame(12), S_OK);
  // This wait takes the completion, so the queue below is empty.
  EXPECT_EQ(events->WaitForCompletion(static_cast<LONG>(velmTestTime(kHangGuard).count()), &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(DShowQueuedGraphEvents(graph), 0u);
  control->Stop();
  // The renderer inherits IUnknown more than once, so the cast goes through IBaseFilter to choose
  // one. This release balances the extra AddRef.
  for (IUnknown* u : {static_cast<IUnknown*>(control), static_cast<IUnknown*>(events),
                      static_cast<IUnknown*>(seeking), static_cast<IUnknown*>(static_cast<IBaseFilter*>(renderer))})
    u->Release();
}

TEST(Com, CreatesOnlyKnownClassesWithoutAggregation) {
  IUnknown* object = nullptr;
  // A class id that no class is registered under.
  const GUID unknown{0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  // Any non-null outer pointer asks for aggregation, which the graph must refuse.
  IUnknown* outer = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  ICaptureGraphBuilder2* builder = nullptr;
  // The filter graph does not expose the capture graph builder interface.
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                             reinterpret_cast<void**>(&builder)),
            E_NOINTERFACE);
  BSTR text = SysAllocString(u"名前");
  // Two characters are two UTF-16 code units, whatever their UTF-8 length.
  EXPECT_EQ(SysStringLen(text), 2u);
  SysFreeString(text);
}

}  // namespace

namespace {

TEST(Devices, AMonikerBindsItsDeviceMoreThanOnce) {
  // Cleared before and after, so devices from other tests neither show up here nor outlive this
  // test.
  ClearVirtualCaptureDevices();
  // An FFmpeg lavfi test source of 64 x 48 at 10 fps.
  RegisterVirtualCaptureDevice("Bars", "lavfi", "testsrc=size=64x48:rate=10");
  ICreateDevEnum* devices = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                             reinterpret_cast<void**>(&devices)),
            S_OK);
  IEnumMoniker* monikers = nullptr;
  ASSERT_EQ(devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0), S_OK);
  IMoniker* moniker = nullptr;
  IMoniker* last = nullptr;
  // Only the last moniker is kept; each earlier one is released when the next one arrives.
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    if (last) last->Release();
    last = moniker;  // ours is listed after the machine's cameras
  }
  ASSERT_NE(last, nullptr);
  IBaseFilter* first = nullptr;
  IBaseFilter* second = nullptr;
  EXPECT_EQ(last->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&first)), S_OK);
  EXPECT_EQ(last->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&second)), S_OK);
  ASSERT_TRUE(first && second);
  // Each bind makes a new filter rather than handing back the same one.
  EXPECT_NE(first, second);
  IPin* pin = nullptr;
  EXPECT_EQ(first->FindPin(u"Capture", &pin), S_OK);
  if (pin) pin->Release();
  for (IUnknown* u : {static_cast<IUnknown*>(first), static_cast<IUnknown*>(second), static_cast<IUnknown*>(last),
                      static_cast<IUnknown*>(monikers), static_cast<IUnknown*>(devices)})
    u->Release();
  ClearVirtualCaptureDevices();
}

}  // namespace
