//! class CShdPS_YUVQuad
//! kind pixel
//! mask 0x7F
//! rows 0x200 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input frame s0
//! input second s1
//! input offset c0
//! input scale c1
//! input white c2
//! input spare s2
//! input spare2 s3
//! input spare3 c3
//! roles - - - 7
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
