//! class CShdPS_VolumeFXTexture2DMaterialPS
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|0x40 0|0x20 0|0x10 0|1|3|7|15
//! input detailtime c5
//! input maintime c4
//! input detailmove c3
//! input mainmove c2
//! input detailphase c10
//! input mainphase c9
//! input detailscale c12
//! input mainscale c11
//! input influence c7
//! input detaildepth c1
//! input maindepth c0
//! input contrast c8
//! input color c6
//! input mainsampler s0
//! input detailsampler s1
//! input slots c0
//! roles - - - 15
in vec3 vView;
in vec3 vWorld;
in vec4 vFog;
in vec3 vMain;
in vec3 vDetail;
uniform sampler2D s0;
uniform sampler2D s1;

// Angles into -pi .. pi before the cosine, so large phases keep their precision.
float VolumeFXWrap(float a) { return a - 6.2831855 * floor(a / 6.2831855 + 0.5); }

// The texture's coordinates waved by the world position and the time.
vec2 VolumeFXWave(vec3 t, vec4 phase, vec4 time, vec4 move, vec4 depth, vec4 scale) {
  float p = dot(vWorld, phase.xyz);
  float w = p * phase.w + time.x;
  return t.xy + (move.xy + move.z * t.z * depth.xy) * cos(VolumeFXWrap(w)) + scale.xy * cos(VolumeFXWrap(p));
}

void main() {
  vec4 m = texture(s0, VolumeFXWave(vMain, pc[IN_mainphase], pc[IN_maintime], pc[IN_mainmove], pc[IN_maindepth],
                                    pc[IN_mainscale]));
  vec4 d = texture(s1, VolumeFXWave(vDetail, pc[IN_detailphase], pc[IN_detailtime], pc[IN_detailmove],
                                    pc[IN_detaildepth], pc[IN_detailscale]));
  vec4 c = max(2.0 * (m + pc[IN_influence] * (m * d - m)), vec4(0.0));
  vec4 k = pc[IN_contrast];
  c = vec4(c.x > 0.0 ? exp(log(c.x) * k.x) : 0.0, c.y > 0.0 ? exp(log(c.y) * k.y) : 0.0,
           c.z > 0.0 ? exp(log(c.z) * k.z) : 0.0, c.w > 0.0 ? exp(log(c.w) * k.w) : 0.0);
  c = 0.5 * c * pc[IN_color];
  oC0 = vec4(vFog.rgb + vFog.a * (c.rgb - vFog.rgb), c.a);
}
