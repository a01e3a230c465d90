//! class CShdVS_TextureQuad3D_Standard
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input projection c0
//! input texscale c1
//! roles - - - -
#include "InterfaceQuad3D.glsl"
layout(location = 4) in vec4 inColor;
layout(location = 5) in vec4 inColor1;
layout(location = 8) in vec2 inTexCoord;
out vec4 vColor;
out vec4 vColor1;
out vec2 vTexCoord;

void main() {
  gl_Position = InterfaceQuad3D(vc[IN_projection], 0.00001);
  vTexCoord = vc[IN_texscale].xy * inTexCoord;
  vColor = inColor;
  vColor1 = inColor1;
}
