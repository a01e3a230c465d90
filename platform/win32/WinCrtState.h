// The state of the C runtime generator of WinCrt.h, for code that keeps a sequence of its own.
#pragma once

namespace Win32 {

// Puts state in the generator's place and returns the state it had.
unsigned int ExchangeRandState(unsigned int state);

}  // namespace Win32
