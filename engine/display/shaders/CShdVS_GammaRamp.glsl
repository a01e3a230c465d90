//! class CShdVS_GammaRamp
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input halftexel c0
//! roles - - - -
layout(location = 0) in vec3 inPosition;
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;

void main() {
  vTexCoord = inTexCoord + vc[IN_halftexel].xy;
  gl_Position = vec4(inPosition, 1.0);
}
