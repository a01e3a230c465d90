//! class CShdVS_TextureQuad_MonoColor
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input projection c0
//! roles - - - -
layout(location = 0) in vec2 inPosition;
layout(location = 4) in vec4 inColor;
out vec4 vColor;

void main() {
  gl_Position = vec4(inPosition * vc[IN_projection].xy + vc[IN_projection].zw, 0.00001, 1.0);
  vColor = inColor;
}
