// links: velmora_app Qt6::Widgets PkgConfig::BENCH_FFMPEG
// What loads that nobody wants any more cost: closing the program while large textures load,
// next to closing it with nothing loading, and how soon a media set opened while another loads
// has its first medium in, next to opening it with nothing loading. The program runs in this
// process (offscreen, a scratch copy of the built program folder, huge pages as the program
// starts itself) with the movie layer playing the sample movie on the output.
// The loads in flight: a media set of two 8192x8192 JPEGs, a 4096x4096 PNG and twelve 1920x1080
// JPEGs (texture slots 0-14; the playing movie kept in its slot), opened at the show's third
// second and given half a second (the loader's two workers are then decoding the large ones):
//  - BM_Close*: the close command, its questions answered at once (nothing is stored);
//    close_ms, from the command to the program's end (windows, device, loader and media gone);
//  - BM_NewSet*: a media set of the sample movie and one 1920x1080 JPEG opened; first_ms, from
//    the open to its first medium being in its slot; set_ms, to every one being in and the loader
//    idle (nothing left running for the set that went).
// The *WithNothingLoading cases do the same at the show's third second without the large set.
// The pictures are made once into /tmp/velmora_bench_media (the large ones take a while).
#include <benchmark/benchmark.h>

#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "MainFrame.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "bench_media.h"
#include "bench_program.h"
#include "velmApp.h"
#include "velmScreenHost.h"
#include "velmScreenView.h"
#include "win/hugepages.h"

namespace {

// Measured as the program runs: with huge pages for large blocks (the program starts so).
[[maybe_unused]] const bool g_bHugePages = (win::StartWithHugePageMemory(), true);

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using benchmedia::kMediaFolder;

struct Picture {
  const char* name;
  const char* encoder;
  int width, height;
};

// The large set's textures, slot by slot.
std::vector<Picture> LargeSet() {
  std::vector<Picture> pictures = {{"8192x8192.jpg", "mjpeg", 8192, 8192},
                                   {"8192x8192_b.jpg", "mjpeg", 8192, 8192},
                                   {"4096x4096.png", "png", 4096, 4096}};
  static const char* const kNames[12] = {"1920x1080_0.jpg", "1920x1080_1.jpg", "1920x1080_2.jpg",  "1920x1080_3.jpg",
                                         "1920x1080_4.jpg", "1920x1080_5.jpg", "1920x1080_6.jpg",  "1920x1080_7.jpg",
                                         "1920x1080_8.jpg", "1920x1080_9.jpg", "1920x1080_10.jpg", "1920x1080_11.jpg"};
  for (const char* name : kNames) pictures.push_back({name, "mjpeg", 1920, 1080});
  return pictures;
}

bool MakePictures(const std::vector<Picture>& pictures) {
  fs::create_directories(kMediaFolder);
  for (const Picture& p : pictures)
    if (!benchmedia::WritePicture(kMediaFolder / p.name, p.encoder, p.width, p.height)) return false;
  return true;
}

// A set of the playing movie and the textures, stored in the program folder; empty when it
// could not be stored.
std::string StoreSet(velmScreenView& view, const std::string& folder, const char* name,
                     const std::vector<Picture>& textures) {
  MediaSet set;
  set.SetEntry(MediaManager::kMovie, 0, view.GetMediaManager()->GetMediaSet()->GetEntry(MediaManager::kMovie, 0));
  for (std::size_t i = 0; i < textures.size(); ++i)
    set.SetEntry(MediaManager::kTexture, static_cast<int>(i), (kMediaFolder / textures[i].name).c_str());
  const std::string path = folder + "/" + name;
  return benchmedia::WriteMediaSet(set, path) ? path : std::string();
}

enum class Then { Close, NewSet };

struct Figures {
  bool ok = false;
  bool loadsInFlight = false;  // the large set was still loading when the measured step began
  double closeMs = -1, firstMs = -1, setMs = -1;
};

// Starts the program, plays the movie layer, opens the large set (when asked) and half a second
// later closes the program or opens the small set.
Figures Measure(bool whileLoading, Then then) {
  benchprogram::EnsureOffscreenApplication("bench_media_load_close");
  benchprogram::QuietUIServices quiet;
  velmSetUIServices(&quiet);
  benchprogram::ScratchProgramFolder folder;
  Figures figures;
  enum { kStarting, kShowing, kLoading, kNewSet, kClosing } stage = kStarting;
  Clock::time_point stageFrom, closeAt, openAt;
  std::optional<Clock::time_point> firstAt, setAt;
  QTimer timer;
  timer.setInterval(5);
  const auto act = [&](velmScreenView& view, Clock::time_point now) {
    figures.loadsInFlight = view.GetMediaManager()->IsLoading();
    if (then == Then::Close) {
      closeAt = now;
      stage = kClosing;
      if (g_pMainFrame) g_pMainFrame->PostClose();
      return;
    }
    MediaManager* media = view.GetMediaManager();
    media->SetSlotLoadedHandler([&firstAt, host = view.GetHost()](int category, int slot) {
      if (!firstAt) firstAt = Clock::now();
      host->MediaSlotLoaded(category, slot);
    });
    const std::string path = StoreSet(view, folder.Path(), "small.mcf", {{"1920x1080_0.jpg", "mjpeg", 1920, 1080}});
    openAt = Clock::now();
    stage = kNewSet;
    if (path.empty() || FAILED(view.LoadMediaSet(path.c_str()))) {
      stage = kClosing;
      if (g_pMainFrame) g_pMainFrame->PostClose();
    }
  };
  QObject::connect(&timer, &QTimer::timeout, [&] {
    velmScreenView* view = g_pScreenView;
    if (!view || !view->IsRunning() || !view->GetOutputWindow()) return;
    const Clock::time_point now = Clock::now();
    switch (stage) {
      case kStarting:
        if (!benchmedia::ShowsPictures(*view)) return;
        benchmedia::ShowTheMovieAlone(*view);
        stageFrom = now;
        stage = kShowing;
        return;
      case kShowing: {
        if (now - stageFrom < std::chrono::seconds(2)) return;
        if (!whileLoading) return act(*view, now);
        const std::string path = StoreSet(*view, folder.Path(), "large.mcf", LargeSet());
        if (path.empty() || FAILED(view->LoadMediaSet(path.c_str()))) {
          stage = kClosing;
          if (g_pMainFrame) g_pMainFrame->PostClose();
          return;
        }
        stageFrom = now;
        stage = kLoading;
        return;
      }
      case kLoading:
        if (now - stageFrom < std::chrono::milliseconds(500)) return;
        return act(*view, now);
      case kNewSet:
        if (view->GetMediaManager()->IsLoading()) return;
        setAt = now;
        stage = kClosing;
        if (g_pMainFrame) g_pMainFrame->PostClose();
        return;
      case kClosing: return;
    }
  });
  timer.start();
  {
    CvelmApp app(folder.Path().c_str());
    app.InitInstance();
    app.ExitInstance();
  }
  const Clock::time_point endAt = Clock::now();
  timer.stop();
  velmSetUIServices(nullptr);
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  if (then == Then::Close && closeAt != Clock::time_point()) {
    figures.closeMs = ms(endAt - closeAt);
    figures.ok = true;
  }
  if (then == Then::NewSet && firstAt && setAt) {
    figures.firstMs = ms(*firstAt - openAt);
    figures.setMs = ms(*setAt - openAt);
    figures.ok = true;
  }
  return figures;
}

void Run(benchmark::State& state, bool whileLoading, Then then) {
  if (!MakePictures(LargeSet())) {
    state.SkipWithError("the pictures could not be made");
    return;
  }
  Figures figures;
  for (auto _ : state) figures = Measure(whileLoading, then);
  if (!figures.ok) {
    state.SkipWithError("the program did not come up, or the step was not measured");
    return;
  }
  if (whileLoading && !figures.loadsInFlight) {
    state.SkipWithError("the large set had loaded before the step: nothing was in flight");
    return;
  }
  if (then == Then::Close) {
    state.counters["close_ms"] = figures.closeMs;
  } else {
    state.counters["first_ms"] = figures.firstMs;
    state.counters["set_ms"] = figures.setMs;
  }
}

void BM_CloseWithNothingLoading(benchmark::State& state) { Run(state, false, Then::Close); }
void BM_CloseWhileLargeTexturesLoad(benchmark::State& state) { Run(state, true, Then::Close); }
void BM_NewSetWithNothingLoading(benchmark::State& state) { Run(state, false, Then::NewSet); }
void BM_NewSetWhileLargeTexturesLoad(benchmark::State& state) { Run(state, true, Then::NewSet); }

BENCHMARK(BM_CloseWithNothingLoading)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CloseWhileLargeTexturesLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewSetWithNothingLoading)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NewSetWhileLargeTexturesLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
