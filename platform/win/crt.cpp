#include "win/crt.h"

#include <atomic>
#include <cstdint>

namespace win {
namespace {

// One state for every thread; a compare-and-swap step keeps concurrent callers from losing
// or repeating a step of the sequence.
std::atomic<std::uint32_t> g_state{1};

}  // namespace

int rand() {
  std::uint32_t x = g_state.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = x * 214013u + 2531011u;
  } while (!g_state.compare_exchange_weak(x, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFF);
}

void srand(unsigned int seed) { g_state.store(seed, std::memory_order_relaxed); }

unsigned int randstate() { return g_state.load(std::memory_order_relaxed); }

}  // namespace win
