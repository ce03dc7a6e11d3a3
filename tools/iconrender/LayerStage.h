// The program folder's engine on a headless device with a square back buffer, each layer
// shown alone under the blur mixer for a few seconds of a made-up show.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "IconImage.h"
#include "d3d8/d3d8.h"
#include "headless_device.h"

class CQelRenderEngine;
class CQelMixerBase;
class CQelRenderBase;

class LayerStage {
 public:
  LayerStage();
  LayerStage(const LayerStage&) = delete;
  LayerStage& operator=(const LayerStage&) = delete;
  ~LayerStage();

  // Null when the engine runs, else why not.
  const char* Open(const std::filesystem::path& programFolder);
  // The mixer's library, then each layer's, in the flow file's order.
  std::vector<std::string> Libraries() const;
  // The most readable frame of the library's layer at the icon's size (the mixer's is drawn);
  // empty when the library has no layer here.
  RgbPicture BestPicture(const std::string& library, int width, int height);
  // The whole frame the last rendered icon was cut from.
  const RgbPicture& BestFrame() const { return bestFrame_; }

 private:
  struct Sink final : ID3D8PresentSink {
    void OnPresent(IDirect3DSwapChain8*, HWND, const BYTE* bgra, UINT width, UINT height, INT pitch) override;
    RgbPicture last;
  };

  void RegisterFiles(const std::filesystem::path& program);
  void RegisterMedia(const std::filesystem::path& program);
  CQelRenderBase* LayerOf(const std::string& library) const;
  void ShowOnly(const std::vector<CQelRenderBase*>& layers);
  void Frame();

  static constexpr int kSide = 512;
  std::filesystem::path folder_;
  Sink sink_;
  RgbPicture bestFrame_;
  testsupport::HeadlessDevice headless_;
  IDirect3DDevice8* device_ = nullptr;
  IDirect3DSurface8* depth_ = nullptr;
  IDirect3DSurface8* backBuffer_ = nullptr;
  std::unique_ptr<CQelRenderEngine> engine_;
  CQelMixerBase* mixer_ = nullptr;
  std::vector<IDirect3DTexture8*> liveSamples_;  // the camera's stand-ins, at the ring's size
  bool restored_ = false;
  float time_ = 1.0f;
};
