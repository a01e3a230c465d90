//! class CShdPS_AddToScreen
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input result s0
//! input colour c0
//! input multiplier c1
//! roles - - - -
uniform sampler2D s0;
in vec2 vTexCoord;
#include "TintedTexel.glsl"

void main() { oC0 = TintedTexel(texture(s0, vTexCoord), pc[IN_colour], pc[IN_multiplier]); }
