#include "glowcraft/base/CrtRand.h"

namespace glowcraft {

namespace {
// Constant-initialised, so a draw made while other libraries load already sees seed 1.
constinit CCrtRandGenerator g_crtRand;
}  // namespace

void srand(unsigned int seed) { g_crtRand.state = seed; }

int rand() { return g_crtRand.Next(); }

}  // namespace glowcraft
