//! class CShdPS_Alpha
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input texture s0
//! input tint c0
//! input scale c1
//! roles - - - 2
uniform sampler2D s0;
in vec4 vColor;
in vec2 vTexCoord;

// Vertex colour 0x80 shows the texel unchanged.
void main() { oC0 = texture(s0, vTexCoord) * vColor * vec4(2.0, 2.0, 2.0, 1.0); }
