//! class CShdVS_Font
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input projection c0
//! input texscale c1
//! roles - - - -
// A glyph quad: as an image quad, with the channel mask passed on as the second colour.
#include "InterfaceQuad.glsl"
layout(location = 5) in vec4 inMask;
out vec4 vMask;

void main() {
  InterfaceQuad(vc[IN_projection], vc[IN_texscale]);
  vMask = inMask;
}
