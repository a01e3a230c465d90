// The library's own random generator: the Windows C runtime's rand/srand algorithm with one state for the
// whole library, apart from the generator of the game that loads it, so neither moves the other.
#pragma once

namespace glowcraft {

constexpr int kRandMax = 0x7FFF;

void srand(unsigned int seed);
// 0 .. kRandMax; seed 1 (the state at load) gives 41, 18467, 6334, 26500, ...
int rand();

}  // namespace glowcraft
