//! class CShdPS_Font
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input page s0
//! input tint c0
//! roles - - - 1
uniform sampler2D s0;
in vec4 vColor;
in vec4 vMask;
in vec2 vTexCoord;

// The mask picks the page channel that holds the glyph.
void main() { oC0 = vec4(2.0 * vColor.rgb, dot(texture(s0, vTexCoord), vMask) * vColor.a); }
