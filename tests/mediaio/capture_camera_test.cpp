/*
 * Tests a capture camera wrapper against virtual devices that SetUp registers and TearDown clears:
 * listing devices, looking them up by index or name, swapping the selected source filter in the
 * graph, frames reaching a texture renderer, and the paused state. Every test calls
 * CreateInterfaces before querying devices. Renderer tests connect only after a device is
 * selected, and stop the graph before disconnecting.
 */
#include <gtest/gtest.h>

#include "DShowCaptureCamera.h"
#include "DShowRenderTexture.h"
#include "graph_helpers.h"
#include "wait_until.h"

namespace {

// The lavfi test source stands in for cameras; the machine itself has none in tests.
struct CameraTest : ::testing::Test {
  // Clearing first keeps devices left over from an earlier test out of the list.
  void SetUp() override {
    ClearVirtualCaptureDevices();
    // Registration order matters: with the broken device dropped, the tests expect this one at
    // index n-2 and the red source last, at n-1.
    RegisterVirtualCaptureDevice("Test Camera", "lavfi", "testsrc2=size=320x240:rate=30");
    // A device that cannot be opened is left out of the list, not fatal.
    RegisterVirtualCaptureDevice("Broken Camera", "lavfi", "no_such_source");
    RegisterVirtualCaptureDevice("テストカメラ", "lavfi", "color=c=red:size=160x120:rate=30");
  }
  void TearDown() override { ClearVirtualCaptureDevices(); }
};

TEST_F(CameraTest, ListsDevicesAndSelectsThemByName) {
  CDShowCaptureCamera camera;
  ASSERT_TRUE(SUCCEEDED(camera.CreateInterfaces()));
  // At least two, not exactly three, because the broken device is excluded and any real cameras
  // are listed ahead of the virtual ones.
  ASSERT_GE(camera.GetCaptureDeviceNum(), 2);
  const int n = camera.GetCaptureDeviceNum();
  EXPECT_STREQ(camera.QueryCaptureDevice(n - 2), "Test Camera");
  EXPECT_STREQ(camera.QueryCaptureDevice(n - 1), "テストカメラ");
  // An index past the end yields null rather than failing.
  EXPECT_EQ(camera.QueryCaptureDevice(n + 3), nullptr);
  EXPECT_EQ(camera.QueryCaptureDevice(nullptr), nullptr);
  EXPECT_EQ(camera.CaptureVideoSelect("Other Camera"), E_FAIL);
  // The unopenable device cannot be found by name either, so it is never selectable.
  EXPECT_EQ(camera.QueryCaptureDevice("Broken Camera"), nullptr);

  CDShow_CaptureDevice* first = camera.QueryCaptureDevice("Test Camera");
  CDShow_CaptureDevice* second = camera.QueryCaptureDevice("テストカメラ");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(SUCCEEDED(camera.CaptureVideoSelect("Test Camera")));
  EXPECT_EQ(camera.GetCurrentSourceFilter(), first->m_pSourceFilter);
  EXPECT_TRUE(testgraph::Holds(camera.GetFilterGraph(), first->m_pSourceFilter));
  // The second selection takes the first device out of the graph.
  ASSERT_TRUE(SUCCEEDED(camera.CaptureVideoSelect("テストカメラ")));
  EXPECT_FALSE(testgraph::Holds(camera.GetFilterGraph(), first->m_pSourceFilter));
  EXPECT_TRUE(testgraph::Holds(camera.GetFilterGraph(), second->m_pSourceFilter));
  camera.FreeInterfaces();
  // FreeInterfaces empties the device list as well as releasing the graph.
  EXPECT_EQ(camera.GetCaptureDeviceNum(), 0);
}

TEST_F(CameraTest, NoDeviceNoSelection) {
  ClearVirtualCaptureDevices();
  CDShowCaptureCamera camera;
  ASSERT_TRUE(SUCCEEDED(camera.CreateInterfaces()));
  // Real hardware is listed too, so a machine with a camera cannot show an empty list.
  if (camera.GetCaptureDeviceNum() != 0) GTEST_SKIP() << "this machine has a camera";
  EXPECT_EQ(camera.CaptureVideoSelect("Test Camera"), E_FAIL);
  EXPECT_EQ(camera.QueryCaptureDevice(0), nullptr);
}

TEST_F(CameraTest, DeviceFramesReachTheRenderToBufferRenderer) {
  CDShowCaptureCamera camera;
  ASSERT_TRUE(SUCCEEDED(camera.CreateInterfaces()));
  ASSERT_TRUE(SUCCEEDED(camera.CaptureVideoSelect("Test Camera")));
  HRESULT hr = E_FAIL;
  auto* renderer = new CDShowRenderTexture(nullptr, &hr);
  // Zero is S_OK; the constructor reports through hr and starts at E_FAIL so a missing write is
  // caught.
  EXPECT_EQ(hr, 0);
  ASSERT_TRUE(SUCCEEDED(renderer->InitDeviceObjects(camera.GetGraphBuilder())));
  // Before Connect no format is known; Connect clears the flag and sizes the pixel buffer from the
  // source, here 320x240.
  EXPECT_TRUE(renderer->m_bNoSampling);
  ASSERT_EQ(renderer->Connect(camera.GetGraphBuilder(), camera.GetCurrentSourceFilter()), 0);
  EXPECT_FALSE(renderer->m_bNoSampling);
  EXPECT_EQ(renderer->m_nWidth, 320);
  EXPECT_EQ(renderer->m_nHeight, 240);
  ASSERT_NE(renderer->m_pPixelBuffer, nullptr);
  ASSERT_TRUE(SUCCEEDED(camera.ChangeMediaControlState(Running)));
  EXPECT_TRUE(testsupport::WaitUntil([renderer] {
    renderer->LockPixelBuffer();
    const BYTE* p = renderer->GetPixelBuffer();
    // The buffer holds four bytes per pixel, so the last alpha byte is at 320*240*4-1 = 307199.
    // Both ends being opaque shows a whole frame was written.
    const bool filled = p[3] == 255 && p[320 * 240 * 4 - 1] == 255;
    renderer->UnlockPixelBuffer();
    return filled;
  }));
  // Every pixel is opaque and the picture is not empty.
  renderer->LockPixelBuffer();
  const BYTE* p = renderer->GetPixelBuffer();
  bool opaque = true, coloured = false;
  for (int i = 0; i < 320 * 240; ++i) {
    opaque = opaque && p[i * 4 + 3] == 255;
    coloured = coloured || p[i * 4] || p[i * 4 + 1] || p[i * 4 + 2];
  }
  renderer->UnlockPixelBuffer();
  EXPECT_TRUE(opaque);
  EXPECT_TRUE(coloured);
  EXPECT_EQ(camera.ChangeMediaControlState(Stopped), 0);
  EXPECT_EQ(renderer->Disconnect(), 0);
  // Disconnect frees the pixel buffer, so the pointer returns to null.
  EXPECT_EQ(renderer->GetPixelBuffer(), nullptr);
  renderer->DeleteDeviceObjects();
  renderer->Release();
}

TEST_F(CameraTest, PausedCameraGraphDoesNotCueAndRunsAgain) {
  CDShowCaptureCamera camera;
  ASSERT_TRUE(SUCCEEDED(camera.CreateInterfaces()));
  ASSERT_TRUE(SUCCEEDED(camera.CaptureVideoSelect("テストカメラ")));
  HRESULT hr;
  auto* renderer = new CDShowRenderTexture(nullptr, &hr);
  renderer->InitDeviceObjects(camera.GetGraphBuilder());
  ASSERT_EQ(renderer->Connect(camera.GetGraphBuilder(), camera.GetCurrentSourceFilter()), 0);
  // ChangeMediaControlState(1) is StopWhenReady: the class says paused, the graph has stopped.
  EXPECT_EQ(camera.ChangeMediaControlState(Paused), 0);
  EXPECT_EQ(camera.GetCurrentStatus(), Paused);
  IMediaControl* control = nullptr;
  camera.GetFilterGraph()->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
  OAFilterState state = -1;
  // A zero timeout reads the graph state without waiting for a transition.
  control->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  control->Release();
  // Running from this stopped-but-"paused" state must start frames again, checked by waiting for
  // the red picture.
  EXPECT_EQ(camera.ChangeMediaControlState(Running), 0);
  EXPECT_TRUE(testsupport::WaitUntil([renderer] {
    renderer->LockPixelBuffer();
    const BYTE* p = renderer->GetPixelBuffer();
    const bool red = p[2] > 200 && p[0] < 40 && p[3] == 255;  // B, G, R, 255
    renderer->UnlockPixelBuffer();
    return red;
  }));
  camera.ChangeMediaControlState(Stopped);
  renderer->Disconnect();
  renderer->DeleteDeviceObjects();
  renderer->Release();
}

}  // namespace
