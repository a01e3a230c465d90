//! class CShdPS_TransparentNormal
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input spots c20
//! input lights c4
//! input colors c0
//! input slots slots
//! input diffuse s0
//! input reflection s1
//! input normals s2
//! input specular s3
//! input lightmapa s4 needs 0x40
//! input lightmapb s5 needs 0x40
//! slots20 6
//! roles 2 1 0 3
#include "MtlLightSlots.glsl"
uniform sampler2D s0;
uniform samplerCube s1;
uniform sampler2D s2;
uniform sampler2D s3;
#if FEATURE_40
uniform sampler2D s4;
uniform sampler2D s5;
#endif
in vec3 vWorld;
in vec3 vEyeDirection;
in vec4 vTexCoord;
in vec4 vLightMap;
in vec3 vTangent;
in vec3 vBinormal;
in vec3 vNormal;
in vec4 vFog;

// Blended by the diffuse alpha; highlights and reflections stay visible on clear parts.
void main() {
  vec4 diffuse = texture(s0, vTexCoord.xy);
  vec4 normals = texture(s2, vTexCoord.zw);
  vec4 specularMap = texture(s3, vTexCoord.xy);
  float x = 2.0 * normals.a - 1.0, y = 2.0 * normals.g - 1.0;
  vec3 n = x * vTangent + y * vBinormal + sqrt(max(0.0, 1.0 - x * x - y * y)) * vNormal;
  vec3 v = normalize(vEyeDirection);
  vec3 light = vec3(0.0), shine = vec3(0.0), boundedLight = vec3(0.0), boundedShine = vec3(0.0);
  for (int i = 0; i < MTL_LIGHT_SLOTS; ++i) {
    vec3 d, s;
    float w;
    MtlSlot(i, vWorld, n, v, d, s, w);
    s *= specularMap.rgb;
#if FEATURE_40
    light += w * d;
    shine += w * s;
    boundedLight += (1.0 - w) * d;
    boundedShine += (1.0 - w) * s;
#else
    light += d;
    shine += s;
#endif
  }
#if FEATURE_40
  vec4 a = texture(s4, vLightMap.xy), b = texture(s5, vLightMap.zw);
  vec3 la = a.rgb * a.a, lb = b.rgb * b.a;
  vec3 total = 2.0 * light + 2.0 * (lb + min(la, boundedLight));
  vec3 specular = 2.0 * shine + 2.0 * min(la, boundedShine);
#else
  vec3 total = 2.0 * light + MtlAmbient(n);
  vec3 specular = 2.0 * shine;
#endif
  vec3 reflected = texture(s1, v - 2.0 * dot(v, n) * n).rgb * specularMap.a;
  vec3 color = diffuse.rgb * total + reflected + specular;
  vec3 bright = max(specular, reflected);
  float alpha = max(diffuse.a, max(bright.r, max(bright.g, bright.b)));
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), alpha);
}
