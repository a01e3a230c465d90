//! class CShdPS_MultiFunctional
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input spots c20
//! input lights c4
//! input colors c0
//! input slots slots
//! input tints c36
//! input specular c38
//! input selfillumination c39
//! input diffuse s0
//! input tintmask s1
//! roles 2 1 0 3
#include "MtlLightSlots.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
in vec3 vWorld;
in vec3 vNormal;
in vec3 vEyeDirection;
in vec2 vTexCoord;
in vec4 vFog;

// Tinted, self-lit and specular by the mask's red, green and blue channels.
void main() {
  vec4 diffuse = texture(s0, vTexCoord);
  vec4 mask = texture(s1, vTexCoord);
  vec3 n = normalize(vNormal);
  vec3 v = normalize(vEyeDirection);
  vec3 light, shine;
  MtlSlotSums(vWorld, n, v, light, shine);
  vec3 specular = shine * mask.b * pc[IN_specular].rgb;
  vec3 dark = pc[IN_tints].rgb, bright = pc[IN_tints + 1].rgb;
  vec3 tint = dark + diffuse.r * (bright - dark);
  vec3 albedo = diffuse.rgb + mask.r * (tint - diffuse.rgb);
  vec3 ambient = MtlAmbient(n);
  vec3 r = v - 2.0 * dot(v, n) * n;
  vec3 environment = mask.b * clamp(MtlAmbient(r) - 0.5 * ambient, 0.0, 1.0);
  vec3 color = albedo * (2.0 * light + ambient) + mask.g * pc[IN_selfillumination].rgb + specular + environment;
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), diffuse.a);
}
