//! class CShdPS_WorldCursor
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
uniform sampler2D s0;
in vec4 vColor;
in vec2 vTexCoord;

void main() { oC0 = texture(s0, vTexCoord) * vColor; }
