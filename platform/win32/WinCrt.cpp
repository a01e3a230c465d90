#include "platform/win32/WinCrt.h"
#include "platform/win32/WinCrtState.h"

namespace Win32 {
namespace {
// The runtime keeps one state per thread; the game draws from it on the main thread only.
thread_local unsigned int g_holdrand = 1;
}  // namespace

void srand(unsigned int seed) { g_holdrand = seed; }

unsigned int ExchangeRandState(unsigned int state) {
  const unsigned int previous = g_holdrand;
  g_holdrand = state;
  return previous;
}

int rand() {
  g_holdrand = g_holdrand * 214013u + 2531011u;
  return static_cast<int>((g_holdrand >> 16) & kRandMax);
}

}  // namespace Win32
