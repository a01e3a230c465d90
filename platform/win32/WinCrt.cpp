#include "platform/win32/WinCrt.h"
#include "platform/win32/WinCrtState.h"

namespace Win32 {
namespace {
// The runtime keeps one state per thread; the game draws from it on the main thread only.
thread_local unsigned int g_holdrand = 1;
// The default sequence's state while a stand-in draws in its place.
thread_local unsigned int g_waiting = 1;
thread_local bool g_standIn = false;
}  // namespace

void srand(unsigned int seed) { g_holdrand = seed; }

void BeginStandInRand(unsigned int standIn) {
  if (g_standIn) return;
  g_waiting = g_holdrand;
  g_holdrand = standIn;
  g_standIn = true;
}

unsigned int EndStandInRand() {
  const unsigned int standIn = g_holdrand;
  if (g_standIn) g_holdrand = g_waiting;
  g_standIn = false;
  return standIn;
}

unsigned int DefaultRandState() { return g_standIn ? g_waiting : g_holdrand; }

void SetDefaultRandState(unsigned int state) { (g_standIn ? g_waiting : g_holdrand) = state; }

int RandFrom(unsigned int& state) {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & kRandMax);
}

int rand() { return RandFrom(g_holdrand); }

}  // namespace Win32
