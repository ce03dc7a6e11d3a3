// links: QelCore velmora_d3d8 velmora_d3dx velmora_app
// A long show without a person: the program's layer tree on a headless device, rendered for a
// given time while layers are shown and hidden, scenes recalled and media reloaded every few
// seconds. The media are the program folder's sample media in every media folder, loaded and
// reloaded by the program's own media manager with their slots swapped around, as a performer
// swaps movies, pictures, models and Flash movies between songs. Reports the growth of
// resident memory and the frames that failed.
//
//   bench_soak [SECONDS]   (default 600; an hour by hand: bench_soak 3600)
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MediaManager.h"
#include "Qel3DModelManager.h"
#include "QelFlashManager.h"
#include "QelMixerBase.h"
#include "QelMovieManager.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "QelTextureManager.h"
#include "QelWorkFlow.h"
#include "d3d8/d3d8.h"
#include "headless_device.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"
#include "resident_memory.h"

namespace fs = std::filesystem;

namespace {

using velmora_support::ResidentKb;

// The device (d3d, device, pp) is the headless one the tests use.
struct Show : testsupport::HeadlessDevice {
  IDirect3DSurface8* back = nullptr;
  IDirect3DSurface8* depth = nullptr;
  CQelRenderEngine* engine = nullptr;
  MediaManager media;
  fs::path folder;
  std::vector<CQelRenderBase*> layers;

  bool Start(const fs::path& program) {
    folder = fs::temp_directory_path() / ("velmora_soak_" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::create_directory_symlink(program / "DLLs", folder / "DLLs");
    fs::create_directory_symlink(program / "System", folder / "System");
    // Copies: the media manager converts the DXF model into a Qmx file beside it.
    for (const char* folderName : {"Texture", "Picture", "Movie", "SWF", "3DModel", "TEXT"})
      if (fs::exists(program / folderName)) fs::copy(program / folderName, folder / folderName, fs::copy_options::recursive);
    if (const char* why = WhyNot(CreateDevice(320, 240))) {
      std::fprintf(stderr, "soak: %s\n", why);
      return false;
    }
    engine = new CQelRenderEngine(folder.c_str(), "ERR");
    if (engine->Initilization(nullptr) != 0) return false;
    engine->SetOffscreenSize(256);
    if (engine->LoadFlowFile(nullptr, (folder / "System/flow.dll").c_str()) != 0) return false;
    HandOverSurfaces();
    media.SetEngine(engine);
    media.DefaultScan(folder.c_str());
    if (media.InitDeviceObjects(device) != 0 || media.RestoreDeviceObjects(device) != 0) return false;
    media.SelectDefaultSlots();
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
      media.InvalidateDeviceObjects(device);
      media.DeleteDeviceObjects(device);
      media.SetEngine(nullptr);
      delete engine;
    }
    if (back) back->Release();
    if (depth) depth->Release();
    ReleaseDevice();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  bool Frame(int pos, float time, float elapsed) {
    const bool drawn = engine->FrameMove(pos, device, time, elapsed) == 0 &&
                       engine->Render(pos, device, time, elapsed) == 0 &&
                       device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
    // The program's idle pass between frames, which paints the Flash frames asked for.
    engine->OnIdle();
    return drawn;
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

  // The filled slots of each category turned round by one (the texture category's file slots
  // only), then every medium loaded again as the program's reload does it. Returns the steps
  // that failed and the media that did not come back.
  int ReloadMedia() {
    MediaSet* set = media.GetMediaSet();
    for (int category = 0; category < MediaSet::kCategories; ++category) {
      const int count = category == MediaManager::kTexture ? CQelTextureManager::kFirstLiveSlot : MediaSet::kSlots;
      std::vector<int> filled;
      std::vector<CString> entries;
      for (int slot = 0; slot < count; ++slot)
        if (!set->GetEntry(category, slot).IsEmpty()) {
          filled.push_back(slot);
          entries.push_back(set->GetEntry(category, slot));
        }
      for (std::size_t i = 0; i < filled.size(); ++i)
        set->SetEntry(category, filled[i], entries[(i + 1) % entries.size()]);
    }
    int failed = 0;
    for (const HRESULT hr : {media.InvalidateDeviceObjects(device), media.DeleteDeviceObjects(device),
                             media.InitDeviceObjects(device), media.RestoreDeviceObjects(device)})
      if (FAILED(hr)) ++failed;
    return failed + (LoadedMedia() == FilledSlots() ? 0 : 1);
  }

  int FilledSlots() const {
    int filled = 0;
    for (int category = 0; category < MediaSet::kCategories; ++category)
      for (int slot = 0; slot < CQelTextureManager::kFirstLiveSlot; ++slot)
        if (!media.GetMediaSet()->GetEntry(category, slot).IsEmpty()) ++filled;
    return filled;
  }

  // Slots of the engine's media managers that hold a medium, the live textures aside.
  int LoadedMedia() const {
    int loaded = 0;
    CQelTextureManager* textures = engine->GetTextureManager();
    for (int slot = 0; slot < CQelTextureManager::kFirstLiveSlot; ++slot) {
      CString path;
      engine->GetMovieManager()->QueryMovie(slot, path);
      CDX8w52PrimObj_Mesh* mesh = nullptr;
      engine->Get3DModelManager()->Query3DModel(slot, mesh);
      Cw52SWFRender* flash = nullptr;
      engine->GetFlashManager()->QueryMovie(0, slot, flash);
      IDirect3DTexture8 *texture = nullptr, *bump = nullptr, *picture = nullptr;
      IDirect3DCubeTexture8* cube = nullptr;
      unsigned long width = 0, height = 0;
      textures->QueryTexture(slot, texture, 0);
      textures->QueryBump(slot, bump);
      textures->QueryCube(slot, cube);
      textures->RenderFromDIB(slot, picture, width, height, false);
      loaded += !path.IsEmpty() + (mesh != nullptr) + (flash != nullptr) +
                (engine->GetFlashManager()->QueryTextSWF(0, slot) != nullptr) + (texture != nullptr) +
                (bump != nullptr) + (cube != nullptr) + (picture != nullptr);
    }
    return loaded;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
  const fs::path program = argc > 2 ? fs::path(argv[2]) : fs::path(VELMORA_PROGRAM_DIR);
  // The media manager draws its thumbnails' captions with Qt.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  Show show;
  if (!show.Start(program)) {
    std::fprintf(stderr, "soak: the show did not start (program folder %s)\n", program.c_str());
    show.Stop();
    return 2;
  }
  std::printf("soak: %d media in the media set, %d loaded\n", show.FilledSlots(), show.LoadedMedia());
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  long frames = 0, frameErrors = 0, sceneErrors = 0, mediaErrors = 0, reloads = 0;
  long warmKb = -1, lastReport = 0;
  std::vector<long> afterReloadKb;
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
      mediaErrors += show.ReloadMedia();
      ++reloads;
      // Memory rises and falls with every reload; read just after one, it is comparable.
      if (warmKb >= 0) afterReloadKb.push_back(ResidentKb());
    }
    // Memory is counted from the end of the show's first minute, once every cache has its fill
    // and every change has come round a few times; on a slow machine from a third of the run.
    if (warmKb < 0 && (showSecond >= std::min(60.0, seconds / 10) || elapsed >= seconds / 3)) {
      warmKb = ResidentKb();
      std::printf("soak: warm after %.0f s (%ld s of the show), resident %ld KB\n", elapsed, showSecond, warmKb);
    }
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
  if (afterReloadKb.size() >= 2) {
    const auto [low, high] = std::minmax_element(afterReloadKb.begin(), afterReloadKb.end());
    std::printf("soak: resident just after each of the %zu reloads after warm-up: first %ld KB, last %ld KB, "
                "growth %ld KB (lowest %ld KB, highest %ld KB)\n",
                afterReloadKb.size(), afterReloadKb.front(), afterReloadKb.back(),
                afterReloadKb.back() - afterReloadKb.front(), *low, *high);
  }
  std::printf("soak: frame errors %ld, scene errors %ld, media errors %ld in %ld reloads of every medium\n",
              frameErrors, sceneErrors, mediaErrors, reloads);
  show.Stop();
  return frameErrors == 0 && sceneErrors == 0 && mediaErrors == 0 ? 0 : 1;
}
