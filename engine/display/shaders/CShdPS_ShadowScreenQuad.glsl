//! class CShdPS_ShadowScreenQuad
//! kind pixel
//! mask 0x20
//! rows 0x300 0|0x20
//! input color c0
//! roles - - - -
in vec2 vTexCoord;

void main() { oC0 = pc[IN_color]; }
