// The C runtime's rand()/srand() as the program's plug-ins know them: one generator for the
// whole process with the Microsoft C runtime's sequence (seed 1 at start, results 0 to 32767).
//
// The functions are win::rand and win::srand, so glibc's rand keeps its own state for code that
// wants it. A source that includes this header and writes rand() or srand(seed) reaches ours:
// the function-like macros below rename those calls only (a bare `rand`, as in the standard
// library's `using ::rand;`, is left alone). The standard headers that call std::rand() are read
// first, so the macros cannot reach into them.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <stdlib.h>

namespace win {

int rand();
void srand(unsigned int seed);

}  // namespace win

#undef RAND_MAX
#define RAND_MAX 0x7FFF
#define rand() ::win::rand()
#define srand(seed) ::win::srand(seed)
