// The layered tangent-normal pixel classes; TN_OVERLAY and TN_SPECULAR pick the variant's extra maps,
// feature 0x40 the light maps.
#ifndef TN_OVERLAY
#define TN_OVERLAY 0
#endif
#ifndef TN_SPECULAR
#define TN_SPECULAR 0
#endif
#include "SpotLightLoop.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
uniform sampler2D s5;
in vec3 vWorld;
in vec3 vTangent;
in vec3 vBinormal;
in vec3 vNormal;
in vec3 vEye;
in vec2 vTexCoord;
in vec2 vTexCoord2;
in vec2 vNormalCoord;
in vec4 vLightMapCoord;
in vec4 vFog;

void main() {
  vec4 nm = texture(s1, vNormalCoord);
  float x = 2.0 * nm.a - 1.0, y = 2.0 * nm.g - 1.0;
  vec3 n = x * vTangent + y * vBinormal + sqrt(max(0.0, 1.0 - x * x - y * y)) * vNormal;
  vec4 diffuseMap = texture(s0, vTexCoord);
  vec3 albedo = diffuseMap.rgb;
#if TN_OVERLAY
  vec4 overlay = texture(s2, vTexCoord2);
  albedo = mix(albedo, overlay.rgb, overlay.a);
#endif
#if TN_SPECULAR
  vec4 k = texture(s3, vTexCoord);
#else
  vec4 k = pc[IN_specular];
#endif
  vec4 self = pc[IN_selfillum];
  vec3 direct = vec3(0.0), directSpecular = vec3(0.0), shared = vec3(0.0), sharedSpecular = vec3(0.0);
  for (int i = 0; i < LIGHT_SLOTS; ++i) {
    vec3 l;
    vec3 light = SlotLight(i, vWorld, l);
    vec3 d = light * clamp(dot(n, l), 0.0, 1.0);
    vec3 s = light * k.rgb * pow(clamp(dot(n, normalize(l - vEye)), 0.0, 1.0), 32.0);
#if FEATURE_40
    float w = pc[IN_lights + 2 * i + 1].w;
    direct += w * d;
    directSpecular += w * s;
    shared += (1.0 - w) * d;
    sharedSpecular += (1.0 - w) * s;
#else
    direct += d;
    directSpecular += s;
#endif
  }
  vec3 diffuse = 2.0 * direct, specular = 2.0 * directSpecular;
#if FEATURE_40
  // The shares left to the light maps are limited by the first and lit by the second.
  vec4 a = texture(s4, vLightMapCoord.xy), b = texture(s5, vLightMapCoord.zw);
  diffuse += 2.0 * min(shared, a.rgb * a.a) + 2.0 * b.rgb * b.a;
  specular += 2.0 * min(sharedSpecular, a.rgb * a.a);
  vec3 ambient = vec3(0.0);
#else
  vec3 ambient = ContextAmbient(n);
#endif
  vec3 color = albedo * (diffuse + ambient + self.rgb * k.a) + specular;
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), diffuseMap.a);
}
