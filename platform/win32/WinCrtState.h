// The state of the C runtime generator of WinCrt.h, for code that keeps a sequence of its own.
#pragma once

namespace Win32 {

// While a stand-in lasts, rand() draws from the stand-in's sequence and the default one waits untouched.
// Begin returns nothing and keeps the default's state; End returns where the stand-in's sequence stands.
// Stand-ins do not nest: the caller keeps the outermost.
void BeginStandInRand(unsigned int standIn);
unsigned int EndStandInRand();

// The default sequence's state, also while a stand-in draws: what a saved game holds and gets back.
unsigned int DefaultRandState();
void SetDefaultRandState(unsigned int state);

}  // namespace Win32
