// Skin: wrapped, tinted light for translucency and a rim-weighted specular term; pc[IN_skin] holds the
// hemoglobin, melanin and neutral colours and the terms (k1, k2, k3, k4). Spot cones are not applied.
// SKIN_TINTED covers the albedo with overlay A and, with feature 0x40, overlay B.
#ifndef SKIN_TINTED
#define SKIN_TINTED 0
#endif
#include "SpotLightLoop.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
in vec3 vWorld;
in vec3 vTangent;
in vec3 vBinormal;
in vec3 vNormal;
in vec3 vEye;
in vec2 vTexCoord;
in vec2 vTexCoord2;
in vec4 vFog;

void main() {
  vec4 nm = texture(s2, vTexCoord);
  float x = 2.0 * nm.a - 1.0, y = 2.0 * nm.g - 1.0;
  vec3 n = x * vTangent + y * vBinormal + sqrt(max(0.0, 1.0 - x * x - y * y)) * vNormal;
  vec4 albedo = texture(s0, vTexCoord);
#if SKIN_TINTED
  vec4 a = texture(s3, vTexCoord2);
  albedo.rgb = mix(albedo.rgb, a.rgb, a.a);
#if FEATURE_40
  vec4 b = texture(s4, vTexCoord2);
  albedo.rgb = mix(albedo.rgb, b.rgb, b.a);
#endif
#endif
  vec4 ts = texture(s1, vTexCoord);
  float tr = ts.r, sp = ts.g;
  vec3 hemoglobin = pc[IN_skin].rgb, melanin = pc[IN_skin + 1].rgb, neutral = pc[IN_skin + 2].rgb;
  vec4 k = pc[IN_skin + 3];
  vec3 e = -vEye;
  vec3 color = vec3(0.0);
  for (int i = 0; i < LIGHT_SLOTS; ++i) {
    vec4 p = pc[IN_lights + 2 * i], c = pc[IN_lights + 2 * i + 1];
    vec3 d = p.xyz - vWorld;
    vec3 l = normalize(d);
    vec3 light = c.rgb * clamp(2.0 * max(0.0, 1.0 - dot(d, d) * p.w), 0.0, 1.0);
    float nl = clamp(dot(n, l), 0.0, 1.0);
    float w = clamp((nl + 1.5 * tr) / (1.0 + 1.5 * tr), 0.0, 1.0);
    float s = w * w * (3.0 - 2.0 * w);
    vec3 D = s * mix(hemoglobin, mix(melanin, neutral, nl), s);
    float f = clamp(k.x * dot(e, n), 0.0, 1.0);
    float exponent = 15.0 * sp * (1.0 + k.z * f);
    vec3 r = 2.0 * dot(n, l) * n - l;
    vec3 specular = clamp(sp * D.r * k.w * (1.0 + k.y * (1.0 - f)) *
                              pow(clamp(dot(r, e), 0.0, 1.0), exponent) * light, 0.0, 1.0);
    vec3 diffuse = light * D * mix(D * albedo.rgb, 1.0 - (1.0 - albedo.rgb) * (1.0 - D), albedo.rgb);
    color += diffuse + specular;
  }
  color += ContextAmbient(n) * albedo.rgb;
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), albedo.a);
}
