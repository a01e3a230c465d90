//! class CShdPS_FogOfWar
//! kind pixel
//! mask 0x20
//! rows 0x200 0
//! rows 0x300 0
//! rows 0x200 0x20
//! rows 0x300 0x20
//! same 0x20
//! input color c0
//! input texture s0
//! roles - - - -
// White, as opaque as the mask's alpha times the constant's.
uniform sampler2D s0;
in vec2 vTexCoord;

void main() { oC0 = vec4(1.0, 1.0, 1.0, texture(s0, vTexCoord).a * pc[IN_color].w); }
