// links: QelCore velmora_d3d8 velmora_d3dx
// A long show without a person: the program's layer tree on a headless device, rendered for a
// given time while layers are shown and hidden, scenes recalled and media reloaded every few
// seconds. Reports the growth of resident memory and the frames that failed.
//
//   bench_soak [SECONDS]   (default 600; an hour by hand: bench_soak 3600)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QelMediaManager.h"
#include "../tests/support/resident_memory.h"
#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "QelWorkFlow.h"
#include "d3d8/d3d8.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"

namespace fs = std::filesystem;

namespace {

using velmora_support::ResidentKb;

struct Show {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS pp{};
  IDirect3DSurface8* back = nullptr;
  IDirect3DSurface8* depth = nullptr;
  CQelRenderEngine* engine = nullptr;
  fs::path folder;
  std::vector<CQelRenderBase*> layers;

  bool Start(const fs::path& program) {
    folder = fs::temp_directory_path() / ("velmora_soak_" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::create_directory_symlink(program / "DLLs", folder / "DLLs");
    fs::create_directory_symlink(program / "System", folder / "System");
    for (const char* media : {"Texture", "Picture", "Movie", "SWF", "3DModel", "TEXT"})
      if (fs::exists(program / media)) fs::create_directory_symlink(program / media, folder / media);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return false;
    pp.BackBufferWidth = 320;
    pp.BackBufferHeight = 240;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                          &pp, &device) != D3D_OK)
      return false;
    engine = new CQelRenderEngine(folder.c_str(), "ERR");
    if (engine->Initilization(nullptr) != 0) return false;
    engine->SetOffscreenSize(256);
    if (engine->LoadFlowFile(nullptr, (folder / "System/flow.dll").c_str()) != 0) return false;
    HandOverSurfaces();
    if (engine->InitDeviceObjects(device) != 0 || engine->RestoreDeviceObjects(device) != 0) return false;
    CQelWorkFlow* flow = engine->GetRootWorkFlow();
    for (int i = 0; i < flow->GetRenderBaseNum(); ++i) layers.push_back(flow->GetRenderBase(i));
    for (int i = 0; i < engine->GetRenderBaseNum(); ++i) layers.push_back(engine->GetRenderBase(i));
    for (int pos = 0; pos < 2; ++pos)
      for (int i = 0; i < flow->GetMixerNum(); ++i) flow->GetMixer(i)->Show(pos, true);
    return true;
  }

  void HandOverSurfaces() {
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    device->GetDepthStencilSurface(&depth);
    const D3DVIEWPORT8 view{0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0.0f, 1.0f};
    for (int pos = 0; pos < 2; ++pos) {
      engine->SetScreenBackBuffer(pos, back);
      engine->SetScreenZBuffer(pos, depth);
      engine->SetScreenViewport(pos, view);
    }
  }

  void Stop() {
    if (engine) {
      engine->InvalidateDeviceObjects(device);
      engine->DeleteDeviceObjects(device);
      delete engine;
    }
    if (back) back->Release();
    if (depth) depth->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  bool Frame(int pos, float time, float elapsed) {
    return engine->FrameMove(pos, device, time, elapsed) == 0 && engine->Render(pos, device, time, elapsed) == 0 &&
           device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
  }

  // The preview's state applied to the output, as the apply button and a recalled scene do.
  bool RecallScene() {
    CMemFile file;
    {
      CArchive store(&file, CArchive::store);
      engine->Serialize(1, store);
      store.Close();
    }
    file.SeekToBegin();
    CArchive load(&file, CArchive::load);
    return engine->Serialize(0, load);
  }

  // Every picture of the texture folder loaded again into the texture slots, replacing the last.
  int ReloadMedia(int round) {
    int failed = 0, slot = 0;
    std::error_code ec;
    if (!fs::is_directory(folder / "Texture", ec)) return 0;
    for (const auto& entry : fs::directory_iterator(folder / "Texture", ec)) {
      IDirect3DTexture8* texture = nullptr;
      if (CQelTextureManager::LoadFromFile(device, entry.path().c_str(), texture, D3DPOOL_MANAGED) != S_OK) {
        ++failed;
        continue;
      }
      engine->GetTextureManager()->RegisterTexture((slot++ + round) % 8, D3DPOOL_MANAGED, texture);
    }
    return failed;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
  const fs::path program = argc > 2 ? fs::path(argv[2]) : fs::path(VELMORA_PROGRAM_DIR);
  Show show;
  if (!show.Start(program)) {
    std::fprintf(stderr, "soak: the show did not start (program folder %s)\n", program.c_str());
    show.Stop();
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  long frames = 0, frameErrors = 0, sceneErrors = 0, mediaErrors = 0;
  long warmKb = -1, lastReport = 0;
  unsigned seed = 12345;
  auto random = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const float step = 1.0f / 30;
  float time = 0;
  // Warm-up: every layer shown and drawn once, so that what they cache is in place before the
  // memory is counted.
  for (CQelRenderBase* layer : show.layers)
    for (int pos = 0; pos < 2; ++pos) layer->Show(pos, true);
  for (int i = 0; i < 10; ++i) {
    time += step;
    if (!show.Frame(1, time, step) || !show.Frame(0, time, step)) ++frameErrors;
  }
  long nextToggle = 2, nextScene = 5, nextMedia = 7;
  for (;;) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed >= seconds) break;
    time += step;
    if (!show.Frame(1, time, step)) ++frameErrors;
    if (!show.Frame(0, time, step)) ++frameErrors;
    ++frames;
    // The show's clock is its frames, so the pace of changes does not depend on the machine.
    const long showSecond = static_cast<long>(time);
    if (showSecond >= nextToggle) {
      nextToggle += 2;
      for (int i = 0; i < 3 && !show.layers.empty(); ++i) {
        CQelRenderBase* layer = show.layers[random() % show.layers.size()];
        const int pos = static_cast<int>(random() & 1);
        layer->Show(pos, !layer->IsVisible(pos));
      }
    }
    if (showSecond >= nextScene) {
      nextScene += 5;
      if (!show.RecallScene()) ++sceneErrors;
    }
    if (showSecond >= nextMedia) {
      nextMedia += 7;
      mediaErrors += show.ReloadMedia(static_cast<int>(showSecond));
    }
    // Memory is counted from the end of the first minute, once every cache has its fill.
    if (warmKb < 0 && elapsed >= std::min(60.0, seconds / 10)) warmKb = ResidentKb();
    if (static_cast<long>(elapsed) / 60 > lastReport) {
      lastReport = static_cast<long>(elapsed) / 60;
      std::printf("soak: %ld min, %ld frames, resident %ld KB\n", lastReport, frames, ResidentKb());
      std::fflush(stdout);
    }
  }
  const long endKb = ResidentKb();
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("soak: %.0f s, %ld frames (%.1f a second), %zu layers\n", total, frames, frames / total,
              show.layers.size());
  std::printf("soak: resident %ld KB after warm-up, %ld KB at the end, growth %ld KB\n", warmKb, endKb,
              endKb - warmKb);
  std::printf("soak: frame errors %ld, scene errors %ld, media errors %ld\n", frameErrors, sceneErrors, mediaErrors);
  show.Stop();
  return frameErrors == 0 && sceneErrors == 0 ? 0 : 1;
}
