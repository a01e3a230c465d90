// The library's own random generator: the Windows C runtime's rand/srand algorithm with one state for the
// whole library, apart from the generator of the game that loads it, so neither moves the other. Inline,
// so the per-frame draws of the kinds cost no call.
#pragma once

namespace glowcraft {

constexpr int kRandMax = 0x7FFF;

// The same algorithm with a state of its own, for sequences that must neither move nor follow the shared one.
struct CCrtRandGenerator {
  unsigned int state = 1;
  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & kRandMax);
  }
};

// Constant-initialised, so a draw made while other libraries load already sees seed 1.
inline constinit CCrtRandGenerator g_crtRand;

inline void srand(unsigned int seed) { g_crtRand.state = seed; }
// 0 .. kRandMax; seed 1 (the state at load) gives 41, 18467, 6334, 26500, ...
inline int rand() { return g_crtRand.Next(); }

}  // namespace glowcraft
