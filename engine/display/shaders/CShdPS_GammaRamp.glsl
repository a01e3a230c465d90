//! class CShdPS_GammaRamp
//! kind pixel
//! mask 0x60
//! rows 0x200 0|0x40 0|0x20
//! rows 0x300 0|0x40 0|0x20
//! input source s0
//! input ramp s1
//! input blend c0
//! roles - - - -
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 vTexCoord;

void main() {
  // Each channel looks itself up in its own channel of the ramp; blend.a is strength times weight.
  vec4 s = texture(s0, vTexCoord);
  vec3 m = vec3(texture(s1, vec2(s.r, 0.0)).r, texture(s1, vec2(s.g, 0.0)).g, texture(s1, vec2(s.b, 0.0)).b);
  oC0 = vec4(s.rgb + pc[IN_blend].a * pc[IN_blend].rgb * (m - s.rgb), 1.0);
}
