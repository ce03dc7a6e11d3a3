// A tree of the built layers restored with its layer classes warmed up, beside the same tree
// restored without: the tree's layers draw the same pictures frame for frame, and the engine's
// and the mixer's targets hold the same after the restore.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QelMixerBase.h"
#include "QelParameter.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "Qel_PlugInCommValue.h"
#include "QelSoundCaptureManager.h"
#include "fake_capture_backend.h"
#include "engine_fixture.h"
#include "headless_device.h"
#include "layer_program.h"
#include "win/crt.h"

namespace {

namespace fs = std::filesystem;
using enginetest::kSize;

// Level 0 of a render-target texture, read back through an image surface.
std::vector<DWORD> ReadTarget(IDirect3DDevice8* device, IDirect3DTexture8* texture) {
  std::vector<DWORD> pixels;
  IDirect3DSurface8* level = nullptr;
  if (!texture || FAILED(texture->GetSurfaceLevel(0, &level))) return pixels;
  D3DSURFACE_DESC desc{};
  level->GetDesc(&desc);
  IDirect3DSurface8* image = nullptr;
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image)) &&
      SUCCEEDED(device->CopyRects(level, nullptr, 0, image, nullptr)) &&
      SUCCEEDED(image->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    pixels.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&pixels[static_cast<std::size_t>(y) * desc.Width], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                  desc.Width * sizeof(DWORD));
    image->UnlockRect();
  }
  if (image) image->Release();
  level->Release();
  return pixels;
}

// A 16 x 16 texture whose columns ramp from black to red.
IDirect3DTexture8* RampTexture(IDirect3DDevice8* device) {
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) return nullptr;
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
            0xFF000000u | static_cast<DWORD>(x * 16 + 8) << 16;
    texture->UnlockRect(0);
  }
  return texture;
}

struct ShowRun {
  std::vector<std::vector<DWORD>> targets;   // after the restore, before any frame
  std::vector<std::vector<DWORD>> pictures;  // the frames the layer was shown in
  unsigned int sequenceAfterRestore = 0;
};

// The test's tree on a device of its own: restored with or without the warm-up, then
// `layerName` shown alone under the blur mixer for a few frames.
void Show(const char* layerName, bool warmUp, ShowRun& run) {
  testsupport::HeadlessDevice headless;
  if (const char* why = testsupport::HeadlessDevice::WhyNot(headless.CreateDevice(kSize, kSize)))
    GTEST_SKIP() << why;
  IDirect3DDevice8* device = headless.device;
  enginetest::Capture capture;
  ASSERT_EQ(D3D8SetPresentSink(device, &capture), D3D_OK);
  IDirect3DSurface8* backBuffer = nullptr;
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  std::unique_ptr<IDirect3DSurface8, void (*)(IDirect3DSurface8*)> holdBack(backBuffer, [](IDirect3DSurface8* s) { s->Release(); });
  std::unique_ptr<IDirect3DSurface8, void (*)(IDirect3DSurface8*)> holdDepth(depth, [](IDirect3DSurface8* s) { s->Release(); });

  enginetest::TempFolder root;
  fs::create_directories(root.path / "System");
  fs::create_directory_symlink(fs::path(VELMORA_PROGRAM_DIR) / "DLLs", root.path / "DLLs");
  fs::copy_file(WARM_UP_FLOW_FILE, root.path / "System" / "flow.dll");
  auto show = std::make_unique<CQelRenderEngine>(root.path.c_str(), "MSG");
  ASSERT_EQ(show->Initilization(nullptr), 0);
  show->SetOffscreenSize(kSize);
  const D3DVIEWPORT8 view{0, 0, kSize, kSize, 0.0f, 1.0f};
  for (int pos = 0; pos < 2; ++pos) {
    show->SetScreenBackBuffer(pos, backBuffer);
    show->SetScreenZBuffer(pos, depth);
    show->SetScreenViewport(pos, view);
  }
  win::srand(7);  // the layers' constructors draw from it
  ASSERT_EQ(show->LoadFlowFile(nullptr, (root.path / "System" / "flow.dll").c_str()), S_OK) << root.Log();
  CQelMixerBase* blur = show->QueryMixer("SoftBlur");
  CQelRenderBase* shown = show->QueryRender(layerName);
  ASSERT_TRUE(blur && shown) << "no " << layerName << " under SoftBlur";
  show->SetLayerWarmUp(warmUp);
  win::srand(7);  // again: the background layer's constructor seeds it from the clock
  ASSERT_EQ(show->InitDeviceObjects(device), 0) << root.Log();
  ASSERT_EQ(show->RestoreDeviceObjects(device), 0) << root.Log();
  run.sequenceAfterRestore = win::randstate();
  for (int i = 0; i < 2; ++i) run.targets.push_back(ReadTarget(device, show->GetOffscreenTexture(0, i)));
  for (int i = 0; i < CQelRenderEngine::m_iMaxRenderTargetTextureNum_ForBlur; ++i)
    run.targets.push_back(ReadTarget(device, show->GetRenderBlurTexture(0)[i]));
  for (int i = 0; i < 2; ++i) run.targets.push_back(ReadTarget(device, blur->GetRenderTexture(0, i)));

  // a layer that draws a texture gets one
  if (CQelParameter* slot = shown->QueryParameter("COMMONTEXTURE")) {
    EXPECT_EQ(show->GetTextureManager()->RegisterTexture(3, D3DPOOL_MANAGED, RampTexture(device)), 0);
    static_cast<CQel_PlugInCommValue*>(slot->GetVariable(0))->SetData(0, 3);
  }
  // loud sound from a track, as during a movie export: the spike ball's spikes rise with it
  const std::string track = (root.path / "loud.wav").string();
  programtest::WriteWave(track, 30000, 5.0f);
  DSoundSetCaptureBackend(std::make_shared<CDSoundFakeCaptureBackend>());
  show->GetSoundCaptureManager()->Initialization(show.get(), show->GetLogger(), nullptr);
  show->SetOutputType(1, track.c_str());
  show->SetBPM(120);
  blur->Show(0, true);
  shown->Show(0, true);
  for (int frame = 0; frame < 30; ++frame) {
    const float time = 1.0f + 0.05f * static_cast<float>(frame);
    EXPECT_EQ(show->FrameMove(0, device, time, 0.05f), 0);
    EXPECT_EQ(show->Render(0, device, time, 0.05f), 0);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    run.pictures.push_back(capture.pixels);
  }
  show->SetOutputType(0, nullptr);
  show->InvalidateDeviceObjects(device);
  show->DeleteDeviceObjects(device);
  show.reset();
  DSoundSetCaptureBackend(nullptr);
}

// Dust and the spike ball draw from the random sequence and keep their figure between frames
// (the spike ball's follows the sound): a warm-up that drew them, moved the sequence or fed a
// follower would change what they show.
TEST(WarmUp, LeavesTheTreesLayersDrawingWhatTheyDrawWithoutIt) {
  for (const char* name : {"Dust", "SpikeBall"}) {
    ShowRun without, with;
    Show(name, false, without);
    Show(name, true, with);
    if (HasFailure() || IsSkipped()) return;
    EXPECT_EQ(with.sequenceAfterRestore, without.sequenceAfterRestore) << name;
    ASSERT_EQ(with.targets.size(), without.targets.size());
    for (std::size_t i = 0; i < with.targets.size(); ++i) {
      ASSERT_FALSE(with.targets[i].empty()) << name << ": target " << i << " not read";
      EXPECT_TRUE(with.targets[i] == without.targets[i]) << name << ": target " << i << " was drawn into";
    }
    ASSERT_EQ(with.pictures.size(), without.pictures.size());
    int lit = 0;
    for (std::size_t f = 0; f < with.pictures.size(); ++f) {
      EXPECT_TRUE(with.pictures[f] == without.pictures[f]) << name << ": frame " << f << " differs";
      for (DWORD p : with.pictures[f]) lit += (p & 0xFFFFFF) != 0;
    }
    EXPECT_GT(lit, 0) << name << " drew nothing: the comparison would prove nothing";
  }
}

}  // namespace
