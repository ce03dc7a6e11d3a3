// The C runtime's rand()/srand() as the program's plug-ins know them: one generator for the
// whole process with the Microsoft C runtime's sequence (seed 1 at start, results 0 to
// kRandMax). Callers name win::rand and win::srand; glibc's rand keeps its own state for code
// that wants it.
#pragma once

namespace win {

inline constexpr int kRandMax = 0x7FFF;

int rand();
void srand(unsigned int seed);
// The generator's state as srand takes it: work that must leave the sequence where it found it
// puts it back.
unsigned int randstate();

}  // namespace win
