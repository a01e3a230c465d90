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
layout(location = 0) in vec3 inPosition;
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;
out vec2 vTile0;
out vec2 vTile1;
out vec2 vTile2;

void main() {
  // The source is read at texel centres; the modulation textures tile and scroll over the unshifted quad.
  vTexCoord = inTexCoord + vc[IN_halftexel].xy;
  vTile0 = inTexCoord * vc[IN_transform0].xy + vc[IN_transform0].zw;
  vTile1 = inTexCoord * vc[IN_transform1].xy + vc[IN_transform1].zw;
  vTile2 = inTexCoord * vc[IN_transform2].xy + vc[IN_transform2].zw;
  gl_Position = vec4(inPosition, 1.0);
}
