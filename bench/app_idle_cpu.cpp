// CPU use of the program while nothing happens but the output running: every layer hidden,
// no transition, no root effect. An idle show must leave the machine to the rest of the
// performance: far below one core.
//  - BM_IdleEngineCpu: the program started in this process (offscreen, a copy of the built
//    program folder), its engine and render thread idle; the process's user and system time
//    (getrusage) per wall second, in cores.
//  - BM_IdleProgramCpu: the built program on a virtual display, its time read from /proc.
// links: velmora_app Qt6::Widgets GTest::gtest
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../tests/support/xvfb_program.h"
#include "bench_program.h"
#include "MainFrame.h"
#include "velmApp.h"
#include "velmScreenView.h"
#include "velmUIServices.h"

namespace {

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_IdleEngineCpu(benchmark::State& state) {
  benchprogram::EnsureOffscreenApplication("bench_app_idle_cpu");
  benchprogram::QuietUIServices quiet;
  velmSetUIServices(&quiet);
  benchprogram::ScratchProgramFolder folder;
  const auto span = std::chrono::seconds(state.range(0));
  double share = -1.0;
  unsigned drawn = 0;
  for (auto _ : state) {
    // Measured from inside the program's own loop, once it has run for a while.
    enum { kStarting, kMeasuring, kDone } stage = kStarting;
    std::chrono::steady_clock::time_point start;
    double cpuBefore = 0.0;
    unsigned drawnBefore = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      const auto now = std::chrono::steady_clock::now();
      if (!g_pScreenView || !g_pScreenView->IsRunning()) return;
      if (stage == kStarting) {
        if (start == std::chrono::steady_clock::time_point{}) start = now;
        if (now - start < std::chrono::seconds(3)) return;  // past start-up
        stage = kMeasuring;
        start = now;
        cpuBefore = ProcessCpuSeconds();
        drawnBefore = g_pScreenView->GetDrawnFrameCount();
      } else if (stage == kMeasuring && now - start >= span) {
        const std::chrono::duration<double> wall = now - start;
        share = (ProcessCpuSeconds() - cpuBefore) / wall.count();
        drawn = g_pScreenView->GetDrawnFrameCount() - drawnBefore;
        stage = kDone;
        if (g_pMainFrame) g_pMainFrame->PostClose();
      }
    });
    timer.start();
    CvelmApp app(folder.Path().c_str());
    app.InitInstance();
    app.ExitInstance();
  }
  velmSetUIServices(nullptr);
  if (share < 0.0) {
    state.SkipWithError("the program did not come up");
    return;
  }
  state.counters["cores"] = share;
  state.counters["frames_drawn_per_s"] = drawn / static_cast<double>(span.count());
}

BENCHMARK(BM_IdleEngineCpu)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_IdleProgramCpu(benchmark::State& state) {
  std::string missing;
  if (!xvfbprogram::HaveTools({"xvfb-run", "xauth", "xdotool"}, missing)) {
    state.SkipWithError((missing + " is not installed").c_str());
    return;
  }
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR);
  if (!session.Ready() || !session.WaitForWindow("takeplayer")) {
    state.SkipWithError("the program did not come up on the virtual display");
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up
  const pid_t pid = session.ProgramPid();
  double share = 0.0;
  for (auto _ : state) {
    const double before = xvfbprogram::CpuSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    const double after = xvfbprogram::CpuSeconds(pid);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    share = (after - before) / wall.count();
  }
  state.counters["cores"] = share;
  if (share > 0.5) state.SkipWithError("the idle program keeps more than half a core busy");
}

BENCHMARK(BM_IdleProgramCpu)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
