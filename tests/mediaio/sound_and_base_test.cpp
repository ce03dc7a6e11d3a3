/*
 * Exercises the sound renderer, the base graph class and audio capture on clips made once per
 * suite. SDL's audio driver is set to dummy, so playback and capture run without a sound device.
 * The sound tests check the return codes of state changes, and that a seek followed by playing to
 * completion takes real time. A small subclass of the base class builds a graph over a movie file
 * and exposes the filter-list registration, so tests can check event notification, state changes,
 * and the removal of filters added after registration. The capture test checks that recording adds
 * a Smart Tee and a playback filter and that ending the recording removes them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "DShowBase.h"
#include "DShowCaptureAudio.h"
#include "DShowRenderSound.h"
#include "clip_maker.h"
#include "graph_helpers.h"
#include "wait_until.h"
#include "win/cp932.h"

namespace {

// A string that fails to convert becomes empty instead of failing the call.
std::u16string Wide(const std::string& text) { return win::Utf8ToUtf16(text).value_or(u""); }

struct SoundTrack : ::testing::Test {
  static void SetUpTestSuite() {
    // The 1 overwrites any driver already set; this runs before any test opens audio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = testclip::TempDir("sound");
    ASSERT_TRUE(testclip::MakeWave(Path("track.wav"), 1.0));
    ASSERT_TRUE(testclip::MakeClip(Path("movie.avi"), {32, 24, 5, 30, "rawvideo"}));
  }
  static std::string Path(const char* name) { return (dir / name).string(); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir); }
  static inline std::filesystem::path dir;
};

LONGLONG Position(CDShowRenderSound& sound) {
  // Starts at -1, so a call that leaves t untouched reads as -1.
  LONGLONG t = -1;
  sound.m_pMediaSeeking->GetCurrentPosition(&t);
  return t;
}

TEST_F(SoundTrack, PlaysOnceAndAnswersOtherStatesWithTheirValue) {
  CDShowRenderSound sound;
  EXPECT_EQ(sound.SetPosition(0), E_FAIL);  // nothing loaded
  ASSERT_EQ(sound.LoadFromFile(Path("track.wav").c_str()), 0);
  EXPECT_EQ(sound.ChangeMediaControlState(Running), 0);
  // Only the first Running request returns 0; the repeated Running and the Paused request return 2
  // and 1, and the graph itself stays running.
  EXPECT_EQ(sound.ChangeMediaControlState(Running), 2);
  EXPECT_EQ(sound.ChangeMediaControlState(Paused), 1);
  OAFilterState state = -1;
  sound.m_pMediaControl->GetState(0, &state);
  EXPECT_EQ(state, State_Running);
  // The position, in 100 ns units, rises above 0 once the track plays.
  EXPECT_TRUE(testsupport::WaitUntil([&sound] { return Position(sound) > 0; })) << "the track never moved";
  EXPECT_EQ(sound.ChangeMediaControlState(Stopped), 0);
  sound.m_pMediaControl->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(sound.m_PlayState, Stopped);
}

TEST_F(SoundTrack, SeeksInMediaTimeAndPlaysToTheEnd) {
  CDShowRenderSound sound;
  ASSERT_EQ(sound.LoadFromFile(Path("track.wav").c_str()), 0);
  EXPECT_EQ(sound.SetPosition(8000000), 0);  // 0.8 s of 1 s
  EXPECT_EQ(Position(sound), 8000000);
  ASSERT_EQ(sound.ChangeMediaControlState(Running), 0);
  IMediaEvent* events = nullptr;
  sound.m_pGraphBuilder->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
  LONG code = 0;
  const auto start = std::chrono::steady_clock::now();
  // The timeout comes from the hang guard, in milliseconds.
  EXPECT_EQ(events->WaitForCompletion(static_cast<LONG>(velmTestTime(kHangGuard).count()), &code), S_OK);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(code, EC_COMPLETE);
  // The remaining 0.2 s play in real time, not at once.
  EXPECT_GE(took, std::chrono::milliseconds(120));
  events->Release();
}

TEST_F(SoundTrack, MissingFileFailsToLoad) {
  CDShowRenderSound sound;
  EXPECT_TRUE(FAILED(sound.LoadFromFile(Path("none.wav").c_str())));
}

// The base graph over a movie: state changes and events as the camera and movie classes use them.
class MovieGraph : public CDShowBase {
 public:
  HRESULT Build(const std::string& path) {
    HRESULT hr = CreateInterfaces();
    if (FAILED(hr)) return hr;
    // The path is converted to UTF-16 for RenderFile, which builds the graph the movie needs.
    return m_pGraphBuilder->RenderFile(Wide(path).c_str(), nullptr);
  }
  using CDShowBase::RegisterAllFilter;
  using CDShowBase::RemoveAllFilter;
  // The number of filters remembered by the last RegisterAllFilter call.
  int Remembered() const { return m_pFilterList->GetCount(); }
};

TEST_F(SoundTrack, BaseGraphStateChangesAndEvents) {
  MovieGraph graph;
  EXPECT_EQ(graph.ChangeMediaControlState(Running), E_FAIL);  // no graph yet
  // Set before the graph exists; after Build the graph reports this handle, message 0x8320 and the
  // graph object as the instance.
  graph.SetRecieveWindow(reinterpret_cast<HWND>(0x1234));
  ASSERT_TRUE(SUCCEEDED(graph.Build(Path("movie.avi"))));
  OAHWND window = 0;
  LONG message = 0;
  LONG_PTR instance = 0;
  graph.GetMediaEvent()->GetNotifyWindow(&window, &message, &instance);
  EXPECT_EQ(window, 0x1234);
  EXPECT_EQ(message, 0x8320);
  EXPECT_EQ(instance, reinterpret_cast<LONG_PTR>(&graph));
  EXPECT_EQ(graph.HandleGraphEvent(), 0);
  EXPECT_EQ(graph.ChangeMediaControlState(Running), 0);
  // Here a repeated request for the current state is E_FAIL, unlike the sound renderer's nonzero
  // success codes.
  EXPECT_EQ(graph.ChangeMediaControlState(Running), E_FAIL);
  EXPECT_EQ(graph.GetCurrentStatus(), Running);
  // Paused means StopWhenReady: the graph itself ends stopped.
  EXPECT_EQ(graph.ChangeMediaControlState(Paused), 0);
  EXPECT_EQ(graph.GetCurrentStatus(), Paused);
  IMediaControl* control = nullptr;
  graph.GetFilterGraph()->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  OAFilterState state = -1;
  control->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(graph.ChangeMediaControlState(Stopped), 0);
  EXPECT_EQ(graph.ChangeMediaControlState(Stopped), E_FAIL);
  // A whole playback leaves its EC_COMPLETE, which HandleGraphEvent takes.
  control->Run();
  LONG code = 0;
  IMediaEvent* events = graph.GetMediaEvent();
  EXPECT_EQ(events->WaitForCompletion(static_cast<LONG>(velmTestTime(kHangGuard).count()), &code), S_OK);
  control->Stop();
  // A second, short run leaves events in the queue; HandleGraphEvent then drains them, so GetEvent
  // with no wait finds none and returns E_ABORT.
  control->Run();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  control->Stop();
  control->Release();
  EXPECT_EQ(graph.HandleGraphEvent(), 0);
  LONG_PTR p1, p2;
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
}

TEST_F(SoundTrack, RemembersABaseGraphAndStripsWhatWasAddedLater) {
  MovieGraph graph;
  ASSERT_TRUE(SUCCEEDED(graph.Build(Path("movie.avi"))));
  const int base = static_cast<int>(testgraph::Members(graph.GetFilterGraph()).size());
  // Records the filters in the graph now, so that later additions can be told apart.
  EXPECT_EQ(graph.RegisterAllFilter(), 0);
  EXPECT_EQ(graph.Remembered(), base);
  IBaseFilter* extra = nullptr;
  ASSERT_TRUE(SUCCEEDED(graph.GetGraphBuilder()->AddSourceFilter(Wide(Path("track.wav")).c_str(),
                                                                 u"EXTRA", &extra)));
  extra->Release();
  EXPECT_EQ(static_cast<int>(testgraph::Members(graph.GetFilterGraph()).size()), base + 1);
  // Removes the filter added after registration, leaving the recorded count.
  EXPECT_EQ(graph.RemoveAllFilter(), 0);
  EXPECT_EQ(static_cast<int>(testgraph::Members(graph.GetFilterGraph()).size()), base);
}

TEST_F(SoundTrack, CaptureAudioMonitorsTheDeviceThroughASmartTee) {
  CDShowCaptureAudio audio;
  ASSERT_TRUE(SUCCEEDED(audio.CreateInterfaces()));
  ASSERT_EQ(audio.QueryCaptureDevice(), 0);
  ASSERT_GE(audio.GetCaptureDeviceList()->GetCount(), 1);  // SDL's dummy capture device
  EXPECT_TRUE(FAILED(audio.RecordStart()));                // nothing chosen yet
  // Choosing device 0 adds a filter named "Audio Capture" to the graph.
  audio.OnSelChangeListCaptureDevices(0);
  IBaseFilter* capture = nullptr;
  ASSERT_EQ(audio.GetFilterGraph()->FindFilterByName(u"Audio Capture", &capture), S_OK);
  capture->Release();
  EXPECT_EQ(audio.GetInputPinsList()->GetCount(), 0);  // no mixer inputs to choose from
  EXPECT_EQ(audio.OnSelchangeListInputPins(0), E_FAIL);
  ASSERT_EQ(audio.RecordStart(), 0);
  EXPECT_EQ(audio.GetCurrentStatus(), Running);
  ASSERT_NE(audio.GetPlayBackFilter(), nullptr);
  EXPECT_EQ(testgraph::CountNamed(audio.GetFilterGraph(), u"Smart Tee"), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Ending the recording releases the playback filter and takes the Smart Tee out of the graph.
  EXPECT_EQ(audio.RecordEnd(), 0);
  EXPECT_EQ(audio.GetPlayBackFilter(), nullptr);
  EXPECT_EQ(testgraph::CountNamed(audio.GetFilterGraph(), u"Smart Tee"), 0);
  // Choosing a device again rebuilds the graph and the list first.
  audio.OnSelChangeListCaptureDevices(0);
  EXPECT_GE(audio.GetCaptureDeviceList()->GetCount(), 1);
}

}  // namespace
