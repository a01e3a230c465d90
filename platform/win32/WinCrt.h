// The Windows C runtime's rand/srand generator. Game code that the design says draws from "the C
// library generator" uses this, never glibc's rand, so sequences match on every platform.
#pragma once

namespace Win32 {

constexpr int kRandMax = 0x7FFF;

void srand(unsigned int seed);
int rand();  // 0 .. kRandMax
// The same generator's step on a sequence of the caller's own: rand() is this on the runtime's state.
int RandFrom(unsigned int& state);

}  // namespace Win32
