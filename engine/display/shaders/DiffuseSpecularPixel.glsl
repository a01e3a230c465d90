// The diffuse-specular pixel classes; DS_OVERLAY and DS_REFLECTION pick the variant's extra samplers.
#ifndef DS_OVERLAY
#define DS_OVERLAY 0
#endif
#ifndef DS_REFLECTION
#define DS_REFLECTION 0
#endif
#include "SpotLightLoop.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
#if DS_OVERLAY
uniform sampler2D s2;
#endif
#if DS_REFLECTION
uniform samplerCube s3;
#endif
in vec3 vWorld;
in vec3 vNormal;
in vec3 vEye;
in float vAmbient;
in vec2 vTexCoord;
in vec2 vTexCoord2;
in vec4 vFog;

void main() {
  vec3 n = normalize(vNormal);
  vec4 k = pc[IN_material];
  vec4 spec = texture(s1, vTexCoord);
  vec3 diffuse = vec3(0.0), specular = vec3(0.0);
  for (int i = 0; i < LIGHT_SLOTS; ++i) {
    vec3 l;
    vec3 light = SlotLight(i, vWorld, l);
    diffuse += light * clamp(dot(n, l), 0.0, 1.0);
    specular += light * k.rgb * spec.r * pow(clamp(dot(n, normalize(l - vEye)), 0.0, 1.0), 32.0);
  }
  vec3 albedo = texture(s0, vTexCoord).rgb;
#if DS_OVERLAY
  vec4 overlay = texture(s2, vTexCoord2);
  albedo += overlay.a * (overlay.rgb - albedo);
#endif
  vec3 color = albedo * (2.0 * diffuse + ContextAmbient(n) * vAmbient) + specular;
#if DS_REFLECTION
  color += texture(s3, reflect(vEye, n)).rgb * spec.g;
#endif
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), 0.0);
}
