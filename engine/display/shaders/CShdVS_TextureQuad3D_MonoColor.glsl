//! class CShdVS_TextureQuad3D_MonoColor
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input projection c0
//! roles - - - -
#include "InterfaceQuad3D.glsl"
layout(location = 4) in vec4 inColor;
out vec4 vColor;
out vec4 vColor1;
out vec2 vTexCoord;

void main() {
  gl_Position = InterfaceQuad3D(vc[IN_projection], 0.00001);
  vTexCoord = vec2(0.0);
  vColor = inColor;
  vColor1 = inColor;
}
