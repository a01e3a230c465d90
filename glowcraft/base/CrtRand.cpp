#include "glowcraft/base/CrtRand.h"

namespace glowcraft {

namespace {
// Constant-initialised, so a draw made while other libraries load already sees seed 1.
constinit unsigned int g_crtRandState = 1;
}  // namespace

void srand(unsigned int seed) { g_crtRandState = seed; }

int rand() {
  g_crtRandState = g_crtRandState * 214013u + 2531011u;
  return static_cast<int>((g_crtRandState >> 16) & kRandMax);
}

}  // namespace glowcraft
