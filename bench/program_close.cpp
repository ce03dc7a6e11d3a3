// How long the close takes once its last question is answered: the built program on a virtual
// display, its scene bank changed by a store on the third row, closed by a polite kill and the
// question answered No with a click. close_ms runs from the answer to the program's end.
//  - BM_CloseAnsweredNo/0: nothing else is clicked;
//  - BM_CloseAnsweredNo/1: the operator goes on clicking a slot and the store button and
//    pressing scene keys behind the answer, until the program has ended.
// The two should be about the same: nothing clicked once the close is under way may hold it up.
// links: Qt6::Gui GTest::gtest
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/xvfb_operator.h"
#include "../tests/support/xvfb_program.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_CloseAnsweredNo(benchmark::State& state) {
  const bool clicking = state.range(0) != 0;
  std::string missing;
  if (!xvfbprogram::HaveTools({"Xvfb", "xdotool"}, missing)) {
    state.SkipWithError((missing + " is not installed").c_str());
    return;
  }
  std::vector<double> closes;
  for (auto _ : state) {
    xvfbprogram::Session session(VELMORA_PROGRAM_DIR);
    xvfbprogram::Operator op(session);
    if (!session.Ready() || !session.WaitForProgramWindows()) {
      state.SkipWithError("the program did not come up on the virtual display");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // past start-up
    op.Click(43 + 50 + 22, 570 + 4 + 100 + 22);
    op.Click(86, 727);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the store's thumbnail drawn
    kill(session.ProgramPid(), SIGTERM);
    if (!op.WaitForDialog("velmora")) {
      state.SkipWithError("no question about the changed scenes");
      return;
    }
    // The clock starts once the answer has been sent and the program can read it (the clicking
    // operator sends it while the program is held, and lets it go as the helper returns), not
    // while the question's place on the screen is looked up.
    const bool answered = clicking ? op.AnswerNoAndGoOnClicking(115, 696) : op.AnswerNo();
    const auto start = Clock::now();
    if (!answered) {
      state.SkipWithError("the question could not be answered");
      return;
    }
    while (session.ProgramRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::chrono::duration<double> took = Clock::now() - start;
    state.SetIterationTime(took.count());
    closes.push_back(took.count() * 1000.0);
  }
  std::sort(closes.begin(), closes.end());
  if (!closes.empty()) {
    state.counters["close_ms"] = closes[closes.size() / 2];
    state.counters["close_ms_max"] = closes.back();
  }
}

BENCHMARK(BM_CloseAnsweredNo)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
