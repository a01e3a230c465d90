//! class CShdPS_TextureQuad3D_Trans
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input texture s0
//! input tint c0
//! roles - - - 1
uniform sampler2D s0;
in vec4 vColor;
in vec4 vColor1;
in vec2 vTexCoord;

void main() { oC0 = texture(s0, vTexCoord) * vColor; }
