//! class CShdPS_PGRFinal
//! kind pixel
//! mask 0x7f
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input spots c0 perslot 2 off 0x10
//! input specular c2 perslot 4
//! input lights c0
//! input colors c0 perslot 4 off 0x40
//! input colourpage s0
//! input normalpage s1
//! input lightmapa s2 needs 0x40
//! input lightmapb s3 needs 0x40
//! input slots slots
//! roles 3 2 0 8
// A patch drawn from its baked pages: albedo from the colour page, the normal from the normal page, the
// lights of the light loop; the sky and ground ambient, or with light maps (0x40) light map A's direct
// light (darkened by the normal page's alpha) capping the lights whose colour alpha is 0, and light map
// B's light added.
#include "LightLoop.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
#if FEATURE_40 != 0
uniform sampler2D s2;
uniform sampler2D s3;
#endif
in vec3 vWorld;
in vec3 vEye;
in vec2 vAtlas;
in vec4 vLightMap;
in vec4 vFog;

void main() {
  vec3 albedo = texture(s0, vAtlas).rgb;
  vec4 page = texture(s1, vAtlas);
  vec3 n = normalize(2.0 * page.rgb - 1.0);
  vec3 eye = vWorld - vEye * 100.0;
  vec3 diffuse[2], specular[2];
  LightSums(vWorld, n, eye, 32.0, diffuse, specular);
#if FEATURE_40 != 0
  vec4 a = texture(s2, vLightMap.xy), b = texture(s3, vLightMap.zw);
  vec3 direct = a.rgb * a.a * (1.0 - page.a);
  vec3 light = min(diffuse[0], direct) + diffuse[1] + b.rgb * b.a;
  vec3 shine = min(specular[0], direct) + specular[1];
#else
  vec3 light = AmbientLight(n) + diffuse[0] + diffuse[1];
  vec3 shine = specular[0] + specular[1];
#endif
  vec3 color = albedo * light + shine * pc[IN_specular].rgb;
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), 1.0);
}
