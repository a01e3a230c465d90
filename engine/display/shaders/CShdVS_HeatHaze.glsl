//! class CShdVS_HeatHaze
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input scaling c11
//! input eye c12
//! roles - - - -
#include "Common.glsl"
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;
out vec4 vClip;

void main() {
  // Scaled and scrolled perturbation coordinates; the clip position gives the screen coordinates.
  vTexCoord = inTexCoord * vc[IN_scaling].xy + vc[IN_scaling].zw;
  gl_Position = ClipPosition(WorldPosition(vec4(inPosition, 1.0)));
  vClip = gl_Position;
}
