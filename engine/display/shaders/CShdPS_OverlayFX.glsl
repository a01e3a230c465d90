//! class CShdPS_OverlayFX
//! kind pixel
//! mask 0x60
//! rows 0x200 0|0x40 0|0x20
//! rows 0x300 0|0x40 0|0x20
//! input colour s0
//! input normal s1
//! input source s2
//! input distortion c0
//! input light c1
//! input alpha c2
//! roles - - - -
uniform sampler2D s0;
#if !FEATURE_40
uniform sampler2D s1;
uniform sampler2D s2;
#endif
in vec2 vTexCoord;
in vec2 vScreen;

void main() {
  vec4 c = texture(s0, vTexCoord);
  float alpha = pc[IN_alpha].x;
#if FEATURE_40
  // Without refraction the normal is flat: no shading, the layer's own colour.
  oC0 = vec4(c.rgb, c.a * alpha);
#else
  // A fading layer shrinks from its thin parts (low blue); |d| x dot(light, d / |d|) is dot(light, d).
  vec4 n = texture(s1, vTexCoord);
  vec2 d = 2.0 * n.rg - 1.0;
  float s = dot(pc[IN_light].xy, d);
  vec3 behind = texture(s2, vScreen + d * pc[IN_distortion].xy).rgb;
  vec3 lit = c.rgb * (1.0 + 0.5 * s);
  oC0 = vec4(behind + clamp(s * s + c.a, 0.0, 1.0) * (lit - behind), n.b >= 1.0 - alpha ? n.a * alpha : 0.0);
#endif
}
