// CPU use of the whole program while nothing happens but the output running: the program on a
// virtual display, its user and system time read from /proc over a few seconds. An idle show
// must leave the machine to the rest of the performance: far below one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "../tests/support/xvfb_program.h"

namespace {

void BM_IdleProgramCpu(benchmark::State& state) {
  std::string missing;
  if (!xvfbprogram::HaveTools({"xvfb-run", "xauth", "xdotool"}, missing)) {
    state.SkipWithError((missing + " is not installed").c_str());
    return;
  }
  xvfbprogram::Session session(VELMORA_PROGRAM_DIR);
  if (!session.Ready() || !session.WaitForWindow("takeplayer", std::chrono::seconds(30))) {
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
