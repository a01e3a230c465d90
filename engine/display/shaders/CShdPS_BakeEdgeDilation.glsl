//! class CShdPS_BakeEdgeDilation
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input scratch s0
//! input slots c0
//! roles - - - 1
uniform sampler2D s0;
in vec2 vTexCoord;

void main() { oC0 = texture(s0, vTexCoord); }
