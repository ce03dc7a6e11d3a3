// The live-input ring: its arithmetic, the "none" setting, and the ring filled every 1/24 s from
// a camera (libavdevice's lavfi test source stands in for one) or from the final output.
#include <chrono>
#include <thread>

#include "DShowCaptureCamera.h"
#include "QelCaptureMovieManager.h"
#include "QelTextureManager.h"
#include "Qel_PlugInCommValue.h"
#include "dshow/capture_devices.h"
#include "media_fixture.h"
#include "media_pow2_device.h"
#include "test_time.h"

namespace {

using namespace enginetest;
using namespace mediatest;

constexpr float kStep = 1.0f / 24.0f;
constexpr DWORD kRed = 0xFF0000, kBlue = 0x0000FF;

class MediaCapture : public EngineOnDevice {
 protected:
  void SetUp() override {
    EngineOnDevice::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ring = engine->GetCaptureMovieManager();
    now = engine->QueryPlugInCommunication("NOWTIMETEXTURE");
    prev = engine->QueryPlugInCommunication("PREVTIMETEXTURE");
  }
  void TearDown() override {
    EngineOnDevice::TearDown();
    ClearVirtualCaptureDevices();
  }

  // One pos-0 frame a 24th of a second on: one sample.
  void Tick() { Frame(0, time += kStep, kStep); }

  // The camera: a picture blue in its top half and red below, 320 x 240.
  void SelectTestCamera(const char* size = "320x240") {
    const std::string source = std::string("color=c=red:size=") + size +
                               ":rate=30,drawbox=x=0:y=0:w=iw:h=ih/2:color=blue:t=fill";
    RegisterVirtualCaptureDevice("Velmora Test Camera", "lavfi", source.c_str());
    ASSERT_EQ(engine->CaptureCameraInitialization(), 0);
    CDShowCaptureCamera* camera = engine->GetCaptureCameraManager();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->CaptureVideoSelect("Velmora Test Camera"), 0);
  }

  // Frames a 24th of a second apart until the newest sample holds the camera's picture;
  // false when none came before the hang guard.
  bool WaitForCameraPicture() {
    const auto until = std::chrono::steady_clock::now() + velmTestTime(kHangGuard);
    while (std::chrono::steady_clock::now() < until) {
      Tick();
      IDirect3DTexture8* newest = engine->CommDataToTexture(now->GetData(0));
      if (newest && Near(Texel(newest, 4, 4), kBlue)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The ring's textures and the part of them the picture takes.
  void ExpectRing(UINT width, UINT height, float u, float v) {
    ASSERT_TRUE(ring->IsExistsTextureBuffer());
    D3DSURFACE_DESC desc{};
    ring->GetFixedIndexTexture(0)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, width);
    EXPECT_EQ(desc.Height, height);
    float gotU = 0, gotV = 0;
    ring->GetUV(gotU, gotV);
    EXPECT_FLOAT_EQ(gotU, u);
    EXPECT_FLOAT_EQ(gotV, v);
  }

  CQelCaptureMovieManager* ring = nullptr;
  CQel_PlugInCommValue* now = nullptr;
  CQel_PlugInCommValue* prev = nullptr;
  float time = 0.0f;
};

TEST_F(MediaCapture, TheRingCountsBackFromTheNewestSampleAndWraps) {
  Restore();
  ASSERT_TRUE(ring->IsExistsTextureBuffer());
  ASSERT_EQ(ring->GetRingBufferNum(), 16);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(ring->DoRenderSample(device), 0);
  EXPECT_EQ(ring->GetCurrentTexture(0), ring->GetFixedIndexTexture(2));
  EXPECT_EQ(ring->GetCurrentTexture(2), ring->GetFixedIndexTexture(0));
  EXPECT_EQ(ring->GetCurrentTexture(3), ring->GetFixedIndexTexture(15));
  EXPECT_NE(ring->GetFixedIndexTexture(15), nullptr);

  IDirect3DTexture8* list[16] = {};
  ASSERT_EQ(ring->GetCurrentTextureList(list), 16);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(list[k], ring->GetCurrentTexture(k)) << k;
  for (int i : {-1, 16, 1000}) EXPECT_EQ(ring->GetFixedIndexTexture(i), nullptr) << i;

  for (int i = 0; i < 2; ++i) ring->DoRenderSample(device);
  // the slot about to be written, and whole turns either way
  EXPECT_EQ(ring->GetCurrentTextureIndex(-1), 5);
  EXPECT_EQ(ring->GetCurrentTextureIndex(-17), 5);
  EXPECT_EQ(ring->GetCurrentTextureIndex(20), 0);
  EXPECT_FALSE(ring->IsCameraMode());
  ExpectRing(kSize, kSize, 1.0f, 1.0f);  // the final output's size
}

TEST_F(MediaCapture, WithoutTheFinalOutputNothingIsSampledAndTheRingStays) {
  Restore();
  engine->QueryPlugInCommunication("FINALMIXEROUT")->SetData(0);
  ASSERT_EQ(ring->DoRenderSample(device), 0);
  EXPECT_EQ(ring->GetCurrentTextureIndex(-1), 0);
}

TEST_F(MediaCapture, SwitchedOffTheRingNeverExistsAndTheLiveSlotsStayEmpty) {
  ring->SetAvailable(false);
  Restore();
  engine->GetTextureManager()->RegisterTexture(23, now);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_FALSE(ring->IsExistsTextureBuffer());
  EXPECT_EQ(ring->GetCurrentTexture(0), nullptr);
  IDirect3DTexture8* list[16] = {};
  EXPECT_EQ(ring->GetCurrentTextureList(list), -1);
  EXPECT_EQ(now->GetData(0), 0);
  EXPECT_EQ(prev->GetData(0), 0);
  IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
  engine->GetTextureManager()->QueryTexture(23, texture, 0);
  EXPECT_EQ(texture, nullptr);
}

TEST_F(MediaCapture, ARingSizeSetAfterTheRingWasMadeWaitsForTheNextOne) {
  Restore();
  ring->SetRingBufferNum(40);  // larger than the ring that exists
  EXPECT_EQ(ring->GetRingBufferNum(), 40);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(ring->DoRenderSample(device), 0);
  IDirect3DTexture8* list[40] = {};
  EXPECT_EQ(ring->GetCurrentTextureList(list), 16);
  EXPECT_EQ(ring->GetFixedIndexTexture(16), nullptr);
  ASSERT_EQ(ring->InitDeviceObjects(device, nullptr), 0);
  EXPECT_EQ(ring->GetCurrentTextureList(list), 40);
  ring->SetRingBufferNum(0);
  EXPECT_EQ(ring->GetRingBufferNum(), 1);
}

TEST_F(MediaCapture, ACameraFillsTheRingEveryTwentyFourthOfASecond) {
  SelectTestCamera();
  Restore();
  ASSERT_TRUE(ring->IsCameraMode());
  ExpectRing(320, 240, 1.0f, 1.0f);

  ASSERT_TRUE(WaitForCameraPicture()) << folder.Log();
  // upright: blue on top, red below, whole rows
  IDirect3DTexture8* newest = engine->CommDataToTexture(now->GetData(0));
  EXPECT_EQ(newest, ring->GetCurrentTexture(0));
  EXPECT_TRUE(Near(Texel(newest, 319, 0), kBlue));
  EXPECT_TRUE(Near(Texel(newest, 0, 239), kRed));
  EXPECT_TRUE(Near(Texel(newest, 319, 200), kRed));

  // from now on every 24th of a second takes one sample: the newest moves on, the previous
  // one is the newest of the frame before
  for (int i = 0; i < 20; ++i) {
    const int before = ring->GetCurrentTextureIndex(0);
    IDirect3DTexture8* newestBefore = ring->GetCurrentTexture(0);
    Tick();
    EXPECT_EQ(ring->GetCurrentTextureIndex(0), (before + 1) % 16) << i;
    EXPECT_EQ(engine->CommDataToTexture(prev->GetData(0)), newestBefore) << i;
    EXPECT_EQ(engine->CommDataToTexture(now->GetData(1)), ring->GetCurrentTexture(0)) << i;
    EXPECT_TRUE(Near(Texel(ring->GetCurrentTexture(0), 100, 10), kBlue)) << i;
  }
  // the whole ring holds camera pictures now
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(Near(Texel(ring->GetFixedIndexTexture(i), 5, 230), kRed)) << i;

  // the texture slot of the live input follows it
  CQelTextureManager* textures = engine->GetTextureManager();
  textures->RegisterTexture(23, now);
  IDirect3DTexture8* slot23 = nullptr;
  textures->QueryTexture(23, slot23, 0);
  EXPECT_EQ(slot23, ring->GetCurrentTexture(0));
}

TEST_F(MediaCapture, TheCameraIsLetGoWithTheDeviceObjectsAndTakenAgainAfter) {
  SelectTestCamera("64x48");
  Restore();
  ASSERT_TRUE(ring->IsCameraMode());
  ASSERT_TRUE(WaitForCameraPicture()) << folder.Log();
  ASSERT_EQ(engine->InvalidateDeviceObjects(device), 0);
  ASSERT_EQ(engine->DeleteDeviceObjects(device), 0);
  EXPECT_FALSE(ring->IsExistsTextureBuffer());
  EXPECT_FALSE(ring->IsCameraMode());
  // a second round connects again and delivers again
  ASSERT_EQ(engine->InitDeviceObjects(device), 0) << folder.Log();
  ASSERT_EQ(engine->RestoreDeviceObjects(device), 0) << folder.Log();
  ASSERT_TRUE(ring->IsCameraMode());
  ExpectRing(64, 48, 1.0f, 1.0f);
  EXPECT_TRUE(WaitForCameraPicture()) << folder.Log();
}

TEST_F(MediaCapture, OnADeviceThatEnlargesTexturesThePictureTakesTheirTopLeftPart) {
  SelectTestCamera();
  PowerOfTwoDevice pow2(device);
  ASSERT_EQ(ring->InitDeviceObjects(&pow2, engine->GetLogger()), 0) << folder.Log();
  ExpectRing(512, 256, 0.625f, 0.9375f);

  CDShowCaptureCamera* camera = engine->GetCaptureCameraManager();
  ASSERT_EQ(camera->ChangeMediaControlState(Running), 0);
  bool arrived = false;
  const auto until = std::chrono::steady_clock::now() + velmTestTime(kHangGuard);
  while (!arrived && std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(ring->DoRenderSample(device), 0);
    arrived = Near(Texel(ring->GetCurrentTexture(0), 319, 0), kBlue);
    if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  camera->ChangeMediaControlState(Stopped);
  ASSERT_TRUE(arrived);
  IDirect3DTexture8* newest = ring->GetCurrentTexture(0);
  EXPECT_TRUE(Near(Texel(newest, 319, 239), kRed));
  // what lies beyond the picture is not written
  EXPECT_EQ(Texel(newest, 320, 0), 0u);
  EXPECT_EQ(Texel(newest, 0, 240), 0u);
  EXPECT_EQ(ring->DeleteDeviceObjects(device), 0);
}

}  // namespace
