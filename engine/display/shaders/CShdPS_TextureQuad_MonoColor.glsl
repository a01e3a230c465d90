//! class CShdPS_TextureQuad_MonoColor
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! roles - - - -
in vec4 vColor;

void main() { oC0 = vColor * vec4(2.0, 2.0, 2.0, 1.0); }
