// Shared ground of the blur mixer tests: the library loaded through the engine's plug-in manager,
// a blur mixer at the top of the tree with one colour layer inside it, and an additive mixer
// before it whose picture the blur mixer draws over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QelMixerPlugInBase.h"
#include "QelPlugInManager.h"
#include "SoftBlur_Mixer.h"
#include "layer_engine.h"

namespace blurtest {

using enginetest::ColorLayer;
using enginetest::kSize;
using enginetest::Near;

inline std::string LibraryPath() { return std::string(VELMORA_PROGRAM_DIR) + "/DLLs/SoftBlur_Mixer.so"; }

// 0..255 of a channel (0 blue, 8 green, 16 red).
inline int Channel(DWORD pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
inline int Grey(DWORD pixel) { return (Channel(pixel, 0) + Channel(pixel, 8) + Channel(pixel, 16)) / 3; }

class BlurMixerTest : public layertest::LayerEngine {
 protected:
  // The offscreen size of pos 0 (the size of the mixer's textures); 64 draws 1:1 to the output.
  explicit BlurMixerTest(UINT offscreenSize = kSize) : m_offscreen(offscreenSize) {}

  void SetUp() override {
    EngineOnDevice::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (m_offscreen != kSize) {
      // render textures larger than the output need a depth surface as large
      engine->SetOffscreenSize(m_offscreen);
      ASSERT_EQ(device->CreateDepthStencilSurface(m_offscreen, m_offscreen, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                                  &m_largeDepth),
                D3D_OK);
      engine->SetScreenZBuffer(0, m_largeDepth);
    }
    UseSoundTracks();

    beneath = AddMixer("Beneath");
    red = AddLayer("Red", beneath);
    red->SetColor(1, 0, 0);
    blur = NewBlurMixer("Blur");
    ASSERT_NE(blur, nullptr);
    layer = AddLayer("Under", blur);
  }

  void TearDown() override {
    if (m_largeDepth) {
      engine->SetScreenZBuffer(0, depth);
      m_largeDepth->Release();
    }
    LayerEngine::TearDown();  // frees the plug-in's instances and closes its library
  }

  // A blur mixer made by the library; the engine's plug-in manager frees it.
  CSoftBlur_Mixer* NewBlurMixer(const char* name) {
    auto* plugIn = dynamic_cast<CQelMixerPlugInBase*>(engine->RegisterMixerPlugIn(LibraryPath().c_str(),
                                                                                  "SoftBlur_Mixer"));
    if (!plugIn) return nullptr;
    CQelMixerBase* mixer = plugIn->NewInstance();
    if (!mixer) return nullptr;
    mixer->SetInstanceID(name);
    if (!engine->GetRootWorkFlow()) engine->NewWorkFlow();
    engine->GetRootWorkFlow()->RegisterMixer(nullptr, mixer, name);
    return static_cast<CSoftBlur_Mixer*>(mixer);
  }

  // Device objects, and the blur mixer and its layer shown on pos 0.
  void Start() {
    Restore();
    blur->Show(0, true);
    layer->Show(0, true);
  }

  void SelectEffect(int index) { blur->m_pEffect->SetValue(0, static_cast<BYTE>(index)); }

  // One frame of pos 0; the output picture (0xRRGGBB, row 0 at the top).
  std::vector<DWORD> Picture(float time = 1.0f, float elapsed = 0.05f) { return LayerEngine::Picture(time, elapsed); }

  // The content of a render texture, read back through the engine's lockable work texture.
  std::vector<DWORD> ReadTexture(IDirect3DTexture8* texture, UINT& width, UINT& height) {
    std::vector<DWORD> pixels;
    D3DSURFACE_DESC desc{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) {
      ADD_FAILURE() << "no texture";
      return pixels;
    }
    width = desc.Width;
    height = desc.Height;
    IDirect3DTexture8* work = engine->GetCanLockWorkTexture();
    EXPECT_EQ(CQelRenderEngine::CopyTexture(device, texture, work), 0);
    D3DLOCKED_RECT locked{};
    if (FAILED(work->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
      ADD_FAILURE() << "work texture not lockable";
      return pixels;
    }
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (UINT y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
      for (UINT x = 0; x < width; ++x) pixels[y * width + x] = row[x] & 0xFFFFFF;
    }
    work->UnlockRect(0);
    return pixels;
  }

  // The sound of the next frames, from a track as during a movie export.
  void SetSound(bool loud) { PlaySquareWave(loud ? 30000 : 0, 10.0f); }

  enginetest::TestMixer* beneath = nullptr;
  ColorLayer* red = nullptr;
  CSoftBlur_Mixer* blur = nullptr;
  ColorLayer* layer = nullptr;

 private:
  UINT m_offscreen;
  IDirect3DSurface8* m_largeDepth = nullptr;
};

}  // namespace blurtest
