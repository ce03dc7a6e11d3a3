#include "win/crt.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Crt, SequenceIsTheMicrosoftRuntimes) {
  win::srand(1);
  EXPECT_EQ(win::rand(), 41);
  EXPECT_EQ(win::rand(), 18467);
  EXPECT_EQ(win::rand(), 6334);
  win::srand(12345);
  const int a = win::rand();
  win::srand(12345);
  EXPECT_EQ(win::rand(), a);
  static_assert(win::kRandMax == 32767);
  // The state taken mid-sequence puts the sequence back where it was.
  win::srand(1);
  win::rand();
  const unsigned int state = win::randstate();
  const int second = win::rand();
  win::rand();
  win::srand(state);
  EXPECT_EQ(win::rand(), second);
}

TEST(Crt, GlibcRandKeepsItsOwnState) {
  win::srand(1);
  (::srand)(1);
  const int glibcFirst = (::rand)();
  EXPECT_EQ(win::rand(), 41);  // the glibc call did not move ours
  (::srand)(1);
  EXPECT_EQ((::rand)(), glibcFirst);  // nor ours glibc's
}

TEST(CrtDeathTest, UnseededGeneratorStartsAsSeedOne) {
  // a fresh process, so no earlier test has drawn from the generator
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool ok = win::rand() == 41 && win::rand() == 18467 && win::rand() == 6334;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Crt, ConcurrentCallersNeitherLoseNorRepeatSteps) {
  constexpr int kPerThread = 100000;
  win::srand(7);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kPerThread; ++i) win::rand();
    });
  for (auto& th : threads) th.join();
  const int afterThreads = win::rand();

  win::srand(7);
  for (int i = 0; i < 4 * kPerThread; ++i) win::rand();
  EXPECT_EQ(win::rand(), afterThreads);
}
