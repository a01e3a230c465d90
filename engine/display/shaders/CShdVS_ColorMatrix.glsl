//! class CShdVS_ColorMatrix
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input halftexel c0
//! input transform0 c1
//! input transform1 c2
//! input transform2 c3
//! roles - - - -
#include "PostQuad.glsl"
out vec2 vTile0;
out vec2 vTile1;
out vec2 vTile2;

void main() {
  PostQuadPassThrough(vc[IN_halftexel]);
  // The modulation textures tile and scroll over the unshifted quad coordinate.
  vTile0 = inTexCoord * vc[IN_transform0].xy + vc[IN_transform0].zw;
  vTile1 = inTexCoord * vc[IN_transform1].xy + vc[IN_transform1].zw;
  vTile2 = inTexCoord * vc[IN_transform2].xy + vc[IN_transform2].zw;
}
