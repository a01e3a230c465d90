// Frame quads: a frame texture A (its alpha counts as 1, a missing one reads white through the third
// constant) times a second texture B scaled by the second constant and offset by the first (a missing B
// reads zero, which the first constant lifts to at least one).
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 vTexCoord;

void main() {
  vec4 a = clamp(vec4(texture(s0, vTexCoord).rgb, 1.0) + pc[IN_white], 0.0, 1.0);
  vec4 b = texture(s1, vTexCoord) * pc[IN_scale] + pc[IN_offset];
  oC0 = a * b;
}
