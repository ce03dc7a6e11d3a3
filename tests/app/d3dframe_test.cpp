// The Direct3D frame on its own: device and mode choice over a scripted Direct3D, the settings
// it reads and writes, the timer's pauses, and the frame step over the real device.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "velmD3DFrame.h"

namespace apptest {
namespace {

// A Direct3D that reports the adapters, modes and capabilities a test gives it.
class ScriptedDirect3D : public IDirect3D8 {
 public:
  // One adapter as the scripted Direct3D reports it; the index of the adapter in adapters is the
  // adapter number that every override takes.
  struct Adapter {
    std::string description;
    D3DFORMAT desktop = D3DFMT_X8R8G8B8;
    std::vector<D3DDISPLAYMODE> modes;
    // CheckDeviceType and GetDeviceCaps both answer from this map, so a device type absent here is
    // reported as not available, and a present one reports these caps.
    std::map<D3DDEVTYPE, D3DCAPS8> caps;  // device types that exist
  };
  std::vector<Adapter> adapters;

  // Caps that always allow windowed rendering, so a test decides only the device caps and, if it
  // wants, the vertex shader version.
  static D3DCAPS8 Caps(DWORD devCaps, DWORD vertexShaderVersion = D3DVS_VERSION(1, 1)) {
    D3DCAPS8 caps{};
    caps.DevCaps = devCaps;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.VertexShaderVersion = vertexShaderVersion;
    return caps;
  }
  static D3DDISPLAYMODE Mode(UINT w, UINT h, D3DFORMAT f) { return D3DDISPLAYMODE{w, h, 60, f}; }

  // Only the calls that CreateD3D makes are scripted; everything else fails or reports nothing.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs_; }
  // The count starts at 1 and is only counted down, never deleted, because the fixture owns this
  // object as a member and outlives every frame that releases it.
  ULONG Release() override { return --refs_; }  // owned by the test
  HRESULT RegisterSoftwareDevice(void*) override { return E_NOTIMPL; }
  UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
  HRESULT GetAdapterIdentifier(UINT a, DWORD, D3DADAPTER_IDENTIFIER8* id) override {
    *id = D3DADAPTER_IDENTIFIER8{};
    // snprintf always ends the string within the buffer, so a long description is cut short rather
    // than overrunning it.
    std::snprintf(id->Description, sizeof(id->Description), "%s", adapters[a].description.c_str());
    return S_OK;
  }
  UINT GetAdapterModeCount(UINT a) override { return static_cast<UINT>(adapters[a].modes.size()); }
  HRESULT EnumAdapterModes(UINT a, UINT m, D3DDISPLAYMODE* mode) override {
    *mode = adapters[a].modes[m];
    return S_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override {
    *mode = Mode(1280, 1024, adapters[a].desktop);
    return S_OK;
  }
  HRESULT CheckDeviceType(UINT a, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, BOOL) override {
    return adapters[a].caps.count(type) ? S_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) override { return S_OK; }
  // No multisample type is offered, so a mode can never be given one.
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return S_OK; }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE type, D3DCAPS8* caps) override {
    const auto it = adapters[a].caps.find(type);
    *caps = it == adapters[a].caps.end() ? D3DCAPS8{} : it->second;
    return it == adapters[a].caps.end() ? D3DERR_NOTAVAILABLE : S_OK;
  }
  HMONITOR GetAdapterMonitor(UINT) override { return nullptr; }
  // The scripted Direct3D cannot make a device; tests that use it stop at CreateD3D, and the
  // render tests use the real one.
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice8**) override {
    return E_FAIL;
  }

 private:
  ULONG refs_ = 1;
};

// The creation hook is assigned a lambda without captures, which only converts to a plain function
// pointer if it captures nothing; so the lambda reaches the fixture's scripted Direct3D through
// this global.
ScriptedDirect3D* g_scripted = nullptr;

// A frame whose steps count their calls; it refuses hardware vertex processing for 16-bit
// formats and remembers every behaviour it was asked about.
class CountingFrame : public velmD3DFrame {
 public:
  // The test expects a 16-bit mode that asks for hardware processing to fall back to software,
  // which shows up in that mode's dwBehavior.
  HRESULT ConfirmDevice(D3DCAPS8*, DWORD behavior, D3DFORMAT format) override {
    asked.push_back(behavior);
    return (format == D3DFMT_R5G6B5 && behavior != D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? E_FAIL : S_OK;
  }
  HRESULT FrameMovePos0() override {
    // The frame's time and step are recorded as they stand when the step runs, so the test can
    // check both the running total and the capped step.
    pos0Steps.push_back({m_dTime.load(), m_fElapsedTime.load()});
    return ++pos0, S_OK;
  }
  HRESULT FrameMovePos1() override {
    pos1Elapsed.push_back(m_fElapsedTime);
    return S_OK;
  }
  HRESULT AfterRender() override { return ++afterRender, S_OK; }
  bool IsPlayMode() const override { return playMode; }

  std::vector<DWORD> asked;
  std::vector<float> pos1Elapsed;
  struct Step {
    double time;
    float elapsed;
  };
  std::vector<Step> pos0Steps;
  int pos0 = 0;
  int afterRender = 0;
  bool playMode = true;
};

class D3DFrameTest : public AppTest {
 protected:
  // Each test gets an app on its own folder, whose ini file the tests read back to check what the
  // frame wrote.
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CvelmApp>(folder.Path().c_str());
    g_scripted = &scripted;
  }
  void TearDown() override {
    // The real creation function is put back before the app goes, so no later test reaches a
    // scripted Direct3D that is already destroyed.
    velmD3DFrame::s_pfnDirect3DCreate8 = &Direct3DCreate8;
    app.reset();
    g_scripted = nullptr;
    AppTest::TearDown();
  }
  void UseScripted() {
    velmD3DFrame::s_pfnDirect3DCreate8 = [](UINT) -> IDirect3D8* { return g_scripted; };
  }

  ScriptedDirect3D scripted;
  std::unique_ptr<CvelmApp> app;
};

// Hardware transform and a pure device: the test expects a mode that is confirmed with these caps
// to get hardware processing plus the pure device flag.
constexpr DWORD kHwPure = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;

TEST_F(D3DFrameTest, TakesTheFirst32BitModeOf640x480AndItsBehaviour) {
  ScriptedDirect3D::Adapter adapter;
  adapter.description = "Scripted";
  // The formats sort descending by their enum values (R5G6B5 above X8R8G8B8 above A8R8G8B8);
  // 320x240 is dropped as too small, and the second X8R8G8B8 640x480 is dropped as a duplicate, so
  // 6 modes become 4.
  adapter.modes = {ScriptedDirect3D::Mode(640, 480, D3DFMT_A8R8G8B8), ScriptedDirect3D::Mode(640, 480, D3DFMT_R5G6B5),
                   ScriptedDirect3D::Mode(800, 600, D3DFMT_X8R8G8B8), ScriptedDirect3D::Mode(640, 480, D3DFMT_X8R8G8B8),
                   ScriptedDirect3D::Mode(640, 480, D3DFMT_X8R8G8B8),  // another refresh rate
                   ScriptedDirect3D::Mode(320, 240, D3DFMT_X8R8G8B8)};
  adapter.caps[D3DDEVTYPE_HAL] = ScriptedDirect3D::Caps(kHwPure);
  scripted.adapters = {adapter};
  UseScripted();
  CountingFrame frame;
  ASSERT_EQ(S_OK, frame.CreateD3D(nullptr, nullptr));
  const velmD3DDeviceInfo& device = frame.GetAdapterInfo(0).devices[0];
  // sorted: format descending, then width, then height; duplicates and small modes dropped
  ASSERT_EQ(4u, device.dwNumModes);
  EXPECT_EQ(D3DFMT_R5G6B5, device.modes[0].Format);
  EXPECT_EQ(D3DFMT_X8R8G8B8, device.modes[1].Format);
  EXPECT_EQ(640u, device.modes[1].Width);
  EXPECT_EQ(800u, device.modes[2].Width);
  EXPECT_EQ(D3DFMT_A8R8G8B8, device.modes[3].Format);
  // Of the sorted modes, index 1 is the first 32-bit 640x480 one (X8R8G8B8); A8R8G8B8 sorts last,
  // at index 3.
  EXPECT_EQ(1u, device.dwCurrentMode);
  EXPECT_EQ(static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE), device.modes[1].dwBehavior);
  EXPECT_EQ(static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING), device.modes[0].dwBehavior);
  EXPECT_EQ(D3DFMT_D16, device.modes[1].DepthStencilFormat);
  EXPECT_TRUE(device.bWindowed);
  // the first run writes the adapter chosen and the offscreen size as read
  EXPECT_EQ("Scripted", folder.ReadIni("DirectX", "Adapter"));
  EXPECT_EQ("0", folder.ReadIni("DirectX", "OffscreenSize"));
  // With the setting read as 0, the offscreen size is expected to be 256.
  EXPECT_EQ(256u, frame.GetOffscreenSize());
}

TEST_F(D3DFrameTest, WithoutHardwareTransformOnlySoftwareProcessingIsTried) {
  ScriptedDirect3D::Adapter adapter;
  adapter.description = "Soft";
  adapter.modes = {ScriptedDirect3D::Mode(640, 480, D3DFMT_X8R8G8B8)};
  adapter.caps[D3DDEVTYPE_HAL] = ScriptedDirect3D::Caps(0);
  scripted.adapters = {adapter};
  UseScripted();
  CountingFrame frame;
  ASSERT_EQ(S_OK, frame.CreateD3D(nullptr, nullptr));
  // With caps of 0, hardware processing is never offered to ConfirmDevice; only software is asked
  // for, and only once.
  EXPECT_EQ(std::vector<DWORD>{D3DCREATE_SOFTWARE_VERTEXPROCESSING}, frame.asked);
}

TEST_F(D3DFrameTest, RefusesWhenOnlyAReferenceDeviceCanRenderWindowed) {
  ScriptedDirect3D::Adapter adapter;
  adapter.description = "RefOnly";
  adapter.modes = {ScriptedDirect3D::Mode(640, 480, D3DFMT_X8R8G8B8)};
  // Only a reference device exists here, so there is no hardware device at all, and the frame is
  // expected to give up and keep no Direct3D.
  adapter.caps[D3DDEVTYPE_REF] = ScriptedDirect3D::Caps(kHwPure);
  scripted.adapters = {adapter};
  UseScripted();
  CountingFrame frame;
  EXPECT_EQ(E_FAIL, frame.CreateD3D(nullptr, nullptr));
  EXPECT_EQ(nullptr, frame.GetD3D());
}

TEST_F(D3DFrameTest, AdapterSettingSelectsByDescriptionElseAdapterZero) {
  ScriptedDirect3D::Adapter first, second;
  first.description = "First";
  second.description = "Second";
  for (auto* a : {&first, &second}) {
    a->modes = {ScriptedDirect3D::Mode(640, 480, D3DFMT_X8R8G8B8)};
    a->caps[D3DDEVTYPE_HAL] = ScriptedDirect3D::Caps(kHwPure);
  }
  scripted.adapters = {first, second};
  UseScripted();
  struct Case {
    const char* setting;
    DWORD adapter;
  };
  // A description that matches an adapter selects it ("Second" gives 1); one that matches nothing
  // falls back to adapter 0 and is not overwritten.
  for (const Case& c : {Case{"Second", 1}, Case{"Absent", 0}}) {
    app->SetSettingString("DirectX", "Adapter", c.setting);
    CountingFrame frame;
    ASSERT_EQ(S_OK, frame.CreateD3D(nullptr, nullptr));
    EXPECT_EQ(c.adapter, frame.GetCurrentAdapter()) << c.setting;
    EXPECT_EQ(c.setting, folder.ReadIni("DirectX", "Adapter")) << "a set key is left as it is";
  }
}

TEST_F(D3DFrameTest, NestedPausesResumeTheTimerOnlyAfterTheLastResume) {
  CountingFrame frame;
  // An injected clock (microseconds): the spans are exact, whatever else the machine does.
  auto ticks = std::make_shared<LONGLONG>(1'000'000);
  // A frequency of 1,000,000 makes each tick one microsecond, so 100,000 ticks is 0.1 s.
  frame.SetTickSource([ticks] { return *ticks; }, 1'000'000);
  frame.FrameTimer(velmD3DFrame::TIMER_START);
  *ticks += 100'000;
  // Pauses nest: two pauses need two resumes, and the first resume alone leaves the timer stopped
  // and the frame not ready.
  frame.PauseFrame(true);
  frame.PauseFrame(true);
  const double stopped = frame.FrameTimerSeconds(velmD3DFrame::TIMER_GETAPPTIME);
  *ticks += 5'000'000;
  frame.PauseFrame(false);
  EXPECT_EQ(0, frame.m_bReady.load());
  EXPECT_EQ(stopped, frame.FrameTimerSeconds(velmD3DFrame::TIMER_GETAPPTIME)) << "still paused";
  *ticks += 5'000'000;
  frame.PauseFrame(false);
  EXPECT_EQ(1, frame.m_bReady.load());
  *ticks += 30'000;
  // stopped is about 0.1 s; the 10 s spent paused is skipped, and the 0.03 s after the last resume
  // is added.
  EXPECT_NEAR(stopped + 0.03, frame.FrameTimerSeconds(velmD3DFrame::TIMER_GETAPPTIME), 1e-6)
      << "the time runs on from the last resume; the paused span does not count";
  // A command the timer does not know returns -1.
  EXPECT_EQ(-1.0f, frame.FrameTimer(99));
}

// The real device from here on.
class RealFrameTest : public D3DFrameTest {
 protected:
  void Setup(CountingFrame& frame) {
    // The client size is set before the environment is built, so the back buffer is expected to
    // come out 640x480.
    frame.SetClientSize(640, 480);
    ASSERT_EQ(S_OK, frame.CreateD3D(nullptr, nullptr));
    ASSERT_EQ(S_OK, frame.Setup3DEnvironment());
    // The tests turn on both flags by hand once the environment is up, so the render calls that
    // follow run the frame.
    frame.m_bActive = 1;
    frame.m_bReady = 1;
  }
  static D3DSURFACE_DESC DepthDesc(const CountingFrame& frame) {
    D3DSURFACE_DESC desc{};
    frame.GetDepthSurface()->GetDesc(&desc);
    return desc;
  }
};

TEST_F(RealFrameTest, DepthSurfaceCoversTheOffscreenSizeBeforeAndAfterAReset) {
  // The test expects setting 2 to give an offscreen size of 1024, and the depth surface to be that
  // size rather than the size of the back buffer.
  app->SetSettingInt("DirectX", "OffscreenSize", 2);
  CountingFrame frame;
  Setup(frame);
  EXPECT_EQ(1024u, frame.GetOffscreenSize());
  EXPECT_EQ(640u, frame.GetBackBufferDesc().Width);
  EXPECT_EQ(480u, frame.GetBackBufferDesc().Height);
  EXPECT_EQ(1024u, DepthDesc(frame).Width);
  EXPECT_EQ(1024u, DepthDesc(frame).Height);
  EXPECT_EQ(64u, frame.GetViewport(1).Width);
  ASSERT_NE(nullptr, frame.GetPreviewSwapChain());

  // Losing the device and then getting focus back lets Reset3DEnvironment run, after which the
  // device must be cooperative again and the depth surface still 1024 wide.
  D3D8SimulateDeviceLost(frame.GetDevice());
  D3D8SimulateFocusRegained(frame.GetDevice());
  ASSERT_EQ(S_OK, frame.Reset3DEnvironment());
  EXPECT_EQ(S_OK, frame.GetDevice()->TestCooperativeLevel());
  EXPECT_EQ(640u, frame.GetBackBufferDesc().Width);
  EXPECT_EQ(480u, frame.GetBackBufferDesc().Height);
  EXPECT_EQ(1024u, DepthDesc(frame).Width);
  EXPECT_EQ(S_OK, frame.Release3DEnvironment());
  EXPECT_EQ(nullptr, frame.GetDevice());
}

TEST_F(RealFrameTest, PlayModeNeverRendersPos1ButAThumbnailRequestDoes) {
  CountingFrame frame;
  Setup(frame);
  frame.FrameTimer(velmD3DFrame::TIMER_START);
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(S_OK, frame.Render3DEnvironment());
  }
  EXPECT_EQ(8, frame.pos0);
  EXPECT_TRUE(frame.pos1Elapsed.empty());

  // In play mode Pos1 runs only for a thumbnail request; the request is served once and then
  // cleared.
  frame.m_bThumbnailRequest = 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(S_OK, frame.Render3DEnvironment());
  EXPECT_EQ(1u, frame.pos1Elapsed.size());
  EXPECT_EQ(1, frame.afterRender);
  EXPECT_EQ(0, frame.m_bThumbnailRequest.load());
  frame.Release3DEnvironment();
}

TEST_F(RealFrameTest, Pos1AfterALongPauseGetsAtMostFourSeconds) {
  CountingFrame frame;
  Setup(frame);
  frame.playMode = false;
  frame.FrameTimer(velmD3DFrame::TIMER_START);
  // The 10 s gathered is clamped to 4 s for one Pos1 step, and the total gathered is then zeroed.
  frame.m_fAccumulatedPos1Time = 10.0f;  // a long media load with ready off
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(S_OK, frame.Render3DEnvironment());
  ASSERT_EQ(1u, frame.pos1Elapsed.size());
  EXPECT_FLOAT_EQ(4.0f, frame.pos1Elapsed[0]);
  EXPECT_EQ(0.0f, frame.m_fAccumulatedPos1Time.load());
  frame.Release3DEnvironment();
}

TEST_F(RealFrameTest, AStalledClockMovesTheShowOnByAtMostTheCappedStep) {
  CountingFrame frame;
  Setup(frame);
  frame.playMode = false;
  auto ticks = std::make_shared<LONGLONG>(1'000'000);  // microseconds of an injected clock
  frame.SetTickSource([ticks] { return *ticks; }, 1'000'000);
  // The steps are 25 ms, 25 ms, 5 s, 90 ms and 25 ms; the 5 s stall is expected to count as 0.1 s,
  // so the times run 0.025, 0.05, 0.15, 0.24 and 0.265.
  frame.FrameTimer(velmD3DFrame::TIMER_RESET);
  // Steady frames, a stall of 5 s (SIGSTOP, a frozen machine), a step just under the cap and
  // a steady frame again.
  for (LONGLONG step : {25'000, 25'000, 5'000'000, 90'000, 25'000}) {
    *ticks += step;
    ASSERT_EQ(S_OK, frame.Render3DEnvironment());
  }
  ASSERT_EQ(5u, frame.pos0Steps.size());
  const double expected[][2] = {{0.025, 0.025}, {0.05, 0.025}, {0.15, 0.1}, {0.24, 0.09}, {0.265, 0.025}};
  for (std::size_t i = 0; i < frame.pos0Steps.size(); ++i) {
    EXPECT_NEAR(expected[i][0], frame.pos0Steps[i].time, 1e-6) << "frame " << i;
    EXPECT_NEAR(expected[i][1], frame.pos0Steps[i].elapsed, 1e-6) << "frame " << i;
  }
  // The stalled frame moves the time on by no more than kMaxFrameStep, allowing for a rounding
  // error.
  EXPECT_LE(frame.pos0Steps[2].time - frame.pos0Steps[1].time, velmD3DFrame::kMaxFrameStep + 1e-9);
  // The preview gathers the capped steps too.
  for (float elapsed : frame.pos1Elapsed) EXPECT_LE(elapsed, 4.0f * static_cast<float>(velmD3DFrame::kMaxFrameStep) + 1e-6f);
  EXPECT_NEAR(0.265, frame.FrameTimerSeconds(velmD3DFrame::TIMER_GETAPPTIME), 1e-6)
      << "the program time the take clock reads skips the stall as well";
  frame.Release3DEnvironment();
}

TEST_F(RealFrameTest, ExportFramesAdvanceByTheExportStepWhateverTheirDuration) {
  CountingFrame frame;
  Setup(frame);
  frame.m_bExportMode = 1;
  frame.m_fExportStep = 1.0f / 30.0f;
  frame.m_fTime = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // The sleeps are 0, 20 and 40 ms, yet each export frame must step by exactly 1/30 s, giving
    // 3/30 s after three frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(i * 20));
    ASSERT_EQ(S_OK, frame.Render3DEnvironment());
  }
  EXPECT_FLOAT_EQ(3.0f / 30.0f, frame.m_fTime.load());
  EXPECT_FLOAT_EQ(1.0f / 30.0f, frame.m_fElapsedTime.load());
  EXPECT_EQ(3, frame.afterRender);
  EXPECT_TRUE(frame.pos1Elapsed.empty());
  frame.Release3DEnvironment();
}

}  // namespace
}  // namespace apptest
