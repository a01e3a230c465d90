//! class CShdPS_VideoQuad
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input frame s0
//! input second s1
//! input offset c0
//! input scale c1
//! input white c2
//! roles - - - 3
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 vTexCoord;

// The frame's alpha counts as 1; a missing frame reads white through the third constant, a missing
// second texture reads zero, which the first constant lifts to at least one.
void main() {
  vec4 a = clamp(vec4(texture(s0, vTexCoord).rgb, 1.0) + pc[IN_white], 0.0, 1.0);
  vec4 b = texture(s1, vTexCoord) * pc[IN_scale] + pc[IN_offset];
  oC0 = a * b;
}
