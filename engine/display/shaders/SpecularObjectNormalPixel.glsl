// The object-normal specular pixel programs; MTL_LACQUER adds the paint mask and the cube reflection.
#include "MtlLightSlots.glsl"
uniform sampler2D s0;
#if MTL_LACQUER
uniform samplerCube s1;
uniform sampler2D s2;
uniform sampler2D s3;
#define MTL_NORMALS s2
#else
uniform sampler2D s1;
#define MTL_NORMALS s1
#endif
in vec3 vWorld;
in vec3 vEyeDirection;
in vec2 vTexCoord;
in vec4 vFog;

void main() {
  vec4 diffuse = texture(s0, vTexCoord);
  vec3 n = normalize(2.0 * texture(MTL_NORMALS, vTexCoord).rgb - 1.0);
  vec3 v = normalize(vEyeDirection);
  vec3 light = vec3(0.0), shine = vec3(0.0);
  for (int i = 0; i < MTL_LIGHT_SLOTS; ++i) {
    vec3 d, s;
    float w;
    MtlSlot(i, vWorld, n, v, d, s, w);
    light += 2.0 * d;
    shine += s;
  }
  vec3 albedo = diffuse.rgb;
#if MTL_LACQUER
  vec4 specific = texture(s3, vTexCoord);
  vec3 painted = albedo + specific.r * (albedo * pc[IN_paint].rgb - albedo);
  vec3 reflected = texture(s1, v - 2.0 * dot(v, n) * n).rgb;
  albedo = painted + specific.g * (reflected - painted);
#endif
  vec3 color = clamp(albedo * (MtlAmbient(n) + light) + shine, 0.0, 1.0);
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), 0.0);
}
