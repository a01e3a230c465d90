//! class CShdVS_VideoQuad
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input projection c0
//! roles - - - -
// A frame quad in fractions of the target, z the projective weight; texture coordinates 0..1.
#include "InterfaceQuad3D.glsl"
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;

void main() {
  gl_Position = InterfaceQuad3D(vc[IN_projection], 0.001);
  vTexCoord = inTexCoord;
}
