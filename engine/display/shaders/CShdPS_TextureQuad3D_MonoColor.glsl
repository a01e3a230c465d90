//! class CShdPS_TextureQuad3D_MonoColor
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! roles - - - -
in vec4 vColor;
in vec4 vColor1;
in vec2 vTexCoord;

void main() { oC0 = vColor; }
