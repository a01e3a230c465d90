//! class CShdVS_GammaRamp
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input halftexel c0
//! roles - - - -
#include "PostQuad.glsl"

void main() { PostQuadPassThrough(vc[IN_halftexel]); }
