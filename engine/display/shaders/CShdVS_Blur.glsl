//! class CShdVS_Blur
//! kind vertex
//! mask 0
//! rows 0x300 0
//! input halftexel c0
//! roles - - - -
#include "PostQuad.glsl"
out vec2 vQuadCoord;

void main() {
  PostQuadPassThrough(vc[IN_halftexel]);
  vQuadCoord = inTexCoord;  // where the copy reads its mask
}
