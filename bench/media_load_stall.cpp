// links: velmora_app Qt6::Widgets PkgConfig::BENCH_FFMPEG
// How long the output stops while a medium is loaded into a slot in the middle of a show, next
// to its normal interval between pictures, and how long the load takes. The program runs in
// this process (offscreen, a scratch copy of the built program folder) with the movie layer
// playing the sample movie on the output; one medium is loaded into a slot the output does not
// show, as a VJ readies the next one:
//  - textures: a 3840x2160 JPEG, a 4096x4096 PNG, an 8192x8192 JPEG (slot 3);
//  - a movie: the first open of a 30-minute MPEG-2 program stream of 160x120 (slot 2), which
//    the movie input indexes as it opens it;
//  - a media set of 12 JPEG textures of 1920x1080 (with the playing movie kept in its slot).
// Counters: load_ms, from the call to the medium being in its slot (or, for the set, every
// medium being in); longest_stop_ms, the longest interval between two pictures reaching the
// output window from the load's start to a second after its end; normal_ms, the median
// interval in the two seconds before; stop_in_intervals, their ratio (the aim: at most 3).
// The media are made once into /tmp/velmora_bench_media (the movie takes a while).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MainFrame.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "bench_media.h"
#include "bench_program.h"
#include "clip_maker.h"
#include "velmApp.h"
#include "velmPictureWidget.h"
#include "velmScreenView.h"
#include "win/hugepages.h"
#if __has_include("velmMediaLoader.h")
#define VELM_LOADS_AWAY_FROM_THE_UI 1
#endif

namespace {

// Measured as the program runs: with huge pages for large blocks (the program starts so).
[[maybe_unused]] const bool g_bHugePages = (win::StartWithHugePageMemory(), true);

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using benchmedia::kMediaFolder;
using benchmedia::WritePicture;

bool WriteMovie(const fs::path& path) {
  if (fs::exists(path)) return true;
  testclip::ClipSpec spec;
  spec.width = 160;
  spec.height = 120;
  spec.fps = 25;
  spec.frames = 30 * 60 * 25;
  spec.codec = "mpeg2video";
  spec.gop = 12;
  const fs::path part = path.parent_path() / ("part_" + path.filename().string());
  if (!testclip::MakeClip(part.string(), spec)) return false;
  fs::rename(part, path);
  return true;
}

// A fresh copy, which the movie input has never indexed (its index goes by the file's identity).
fs::path FreshCopy(const fs::path& movie) {
  const fs::path copy = movie.parent_path() / ("first_open_" + std::to_string(getpid()) + movie.extension().string());
  fs::copy_file(movie, copy, fs::copy_options::overwrite_existing);
  return copy;
}

struct Figures {
  double loadMs = -1, longestStopMs = -1, normalMs = -1;
};

// Starts the program, plays the movie layer, runs load at the show's third second and measures.
// load returns once the load has begun (it may have ended too).
Figures Measure(const std::function<void(velmScreenView&, const std::string& folder)>& load) {
  benchprogram::EnsureOffscreenApplication("bench_media_load_stall");
  benchprogram::QuietUIServices quiet;
  velmSetUIServices(&quiet);
  benchprogram::ScratchProgramFolder folder;
  Figures figures;
  std::vector<Clock::time_point> arrivals;
  enum { kStarting, kBaseline, kLoading, kAfter, kDone } stage = kStarting;
  Clock::time_point baselineFrom, loadFrom, loadedAt;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    velmScreenView* view = g_pScreenView;
    if (!view || !view->IsRunning() || !view->GetOutputWindow()) return;
    const Clock::time_point now = Clock::now();
    switch (stage) {
      case kStarting: {
        if (!benchmedia::ShowsPictures(*view)) return;
        benchmedia::ShowTheMovieAlone(*view);
        view->GetOutputWindow()->SetPictureWatcher([&](const QImage&, unsigned) { arrivals.push_back(Clock::now()); });
        baselineFrom = now;
        stage = kBaseline;
        return;
      }
      case kBaseline:
        if (now - baselineFrom < std::chrono::seconds(3)) return;
        loadFrom = Clock::now();
        load(*view, folder.Path());
        stage = kLoading;
        return;
      case kLoading:
#ifdef VELM_LOADS_AWAY_FROM_THE_UI
        if (view->GetMediaManager()->IsLoading()) return;
#endif
        loadedAt = now;
        stage = kAfter;
        return;
      case kAfter:
        if (now - loadedAt < std::chrono::seconds(1)) return;
        stage = kDone;
        if (g_pMainFrame) g_pMainFrame->PostClose();
        return;
      case kDone: return;
    }
  });
  timer.start();
  {
    CvelmApp app(folder.Path().c_str());
    app.InitInstance();
    app.ExitInstance();
  }
  velmSetUIServices(nullptr);
  if (stage != kDone) return figures;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  figures.loadMs = ms(loadedAt - loadFrom);
  std::vector<double> normal;
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    const double gap = ms(arrivals[i] - arrivals[i - 1]);
    if (arrivals[i] < loadFrom && arrivals[i - 1] >= baselineFrom + std::chrono::seconds(1)) normal.push_back(gap);
    // every gap that overlaps the load and the second after it
    if (arrivals[i] >= loadFrom && arrivals[i - 1] <= loadedAt + std::chrono::seconds(1))
      figures.longestStopMs = std::max(figures.longestStopMs, gap);
  }
  if (!normal.empty()) {
    std::nth_element(normal.begin(), normal.begin() + normal.size() / 2, normal.end());
    figures.normalMs = normal[normal.size() / 2];
  }
  return figures;
}

void Report(benchmark::State& state, const Figures& figures) {
  if (figures.loadMs < 0 || figures.normalMs <= 0) {
    state.SkipWithError("the program did not come up, or showed no pictures");
    return;
  }
  state.counters["load_ms"] = figures.loadMs;
  state.counters["longest_stop_ms"] = figures.longestStopMs;
  state.counters["normal_ms"] = figures.normalMs;
  state.counters["stop_in_intervals"] = figures.longestStopMs / figures.normalMs;
}

void Texture(benchmark::State& state, const char* name, const char* encoder, int width, int height) {
  fs::create_directories(kMediaFolder);
  const fs::path picture = kMediaFolder / name;
  if (!WritePicture(picture, encoder, width, height)) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  Figures figures;
  for (auto _ : state)
    figures = Measure([&](velmScreenView& view, const std::string&) {
      view.GetMediaManager()->SetMediaEntry(MediaManager::kTexture, 3, picture.c_str());
    });
  Report(state, figures);
}

void BM_Texture3840x2160Jpeg(benchmark::State& state) { Texture(state, "3840x2160.jpg", "mjpeg", 3840, 2160); }
void BM_Texture4096x4096Png(benchmark::State& state) { Texture(state, "4096x4096.png", "png", 4096, 4096); }
void BM_Texture8192x8192Jpeg(benchmark::State& state) { Texture(state, "8192x8192.jpg", "mjpeg", 8192, 8192); }

void BM_MovieMpeg2FirstOpen(benchmark::State& state) {
  fs::create_directories(kMediaFolder);
  const fs::path movie = kMediaFolder / "30min_160x120.mpg";
  if (!WriteMovie(movie)) {
    state.SkipWithError("the movie could not be made");
    return;
  }
  Figures figures;
  for (auto _ : state) {
    const fs::path fresh = FreshCopy(movie);
    figures = Measure([&](velmScreenView& view, const std::string&) {
      view.GetMediaManager()->SetMediaEntry(MediaManager::kMovie, 2, fresh.c_str());
    });
    fs::remove(fresh);
  }
  Report(state, figures);
}

void BM_MediaSetOf12Textures(benchmark::State& state) {
  fs::create_directories(kMediaFolder);
  std::vector<fs::path> pictures;
  for (int i = 0; i < 12; ++i) {
    pictures.push_back(kMediaFolder / ("1920x1080_" + std::to_string(i) + ".jpg"));
    if (!WritePicture(pictures.back(), "mjpeg", 1920, 1080)) {
      state.SkipWithError("the pictures could not be made");
      return;
    }
  }
  Figures figures;
  for (auto _ : state)
    figures = Measure([&](velmScreenView& view, const std::string& folder) {
      MediaSet set;
      // the movie that plays stays
      set.SetEntry(MediaManager::kMovie, 0, view.GetMediaManager()->GetMediaSet()->GetEntry(MediaManager::kMovie, 0));
      for (int i = 0; i < 12; ++i) set.SetEntry(MediaManager::kTexture, i, pictures[static_cast<std::size_t>(i)].c_str());
      const std::string path = folder + "/twelve.mcf";
      if (benchmedia::WriteMediaSet(set, path)) view.LoadMediaSet(path.c_str());
    });
  Report(state, figures);
}

BENCHMARK(BM_Texture3840x2160Jpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Texture4096x4096Png)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Texture8192x8192Jpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MovieMpeg2FirstOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MediaSetOf12Textures)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
