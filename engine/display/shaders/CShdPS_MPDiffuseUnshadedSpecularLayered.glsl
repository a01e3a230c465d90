//! class CShdPS_MPDiffuseUnshadedSpecularLayered
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input specular c2
//! input layer s0
//! input diffuse s1
//! input specmap s2
//! input light c4
//! roles - - - -
#include "MPLight.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;

// The specular term of light slot 0 (the draw uploads the context's first light there).
void main() {
  vec4 d = texture(s1, vTexCoord);
  vec3 n = normalize(vNormal);
  vec4 p = pc[IN_light], c = pc[IN_light + 1];
  vec3 dl = p.xyz - vWorld;
  float a = clamp(2.0 * max(0.0, 1.0 - dot(dl, dl) * p.w), 0.0, 1.0);
  vec3 h = normalize(normalize(dl) - vEye);
  float s = pow(clamp(dot(n, h), 0.0, 1.0), pc[IN_specular].x);
  vec3 layer = texture(s0, vTexCoord2).rgb;
  oC0 = MPFog(d.rgb * (2.0 * layer + 2.0 * s * a * c.rgb * texture(s2, vTexCoord).rgb), d.a);
}
