//! class CShdVS_TangentNormalLayered
//! kind vertex
//! mask 0x3F
//! rows 0x300 0|1|2 0|4 0|8 0|0x10
//! input palette c24 needs 3
//! input fogvolume c12 needs 8
//! input eye c11
//! input transform c16
//! input repeat c20
//! roles 0 - 1 2
#include "PackedVertex.glsl"
layout(location = 10) in vec2 inTexCoord3;
out vec3 vWorld;
out vec3 vTangent;
out vec3 vBinormal;
out vec3 vNormal;
out vec3 vEye;
out vec2 vTexCoord;
out vec2 vTexCoord2;
out vec2 vNormalCoord;
out vec4 vLightMapCoord;
out vec4 vFog;

// The first two sets through their transforms (-1..1 to 0..1), the normal map's coordinates times the
// repeats and, with feature 0x10, the light-map coordinates of the third set through the two light-map
// transforms that follow.
void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vNormal = WorldDirection(SkinnedNormal(PackedNormal()));
  vTangent = WorldDirection(SkinnedNormal(PackedTangent()));
  vBinormal = WorldDirection(SkinnedNormal(PackedBinormal()));
  vec3 eye = IN_eye >= 0 ? vc[IN_eye].xyz : vc[7].xyz;
  vEye = normalize(world - eye);
  vec4 t0 = vc[IN_transform], t1 = vc[IN_transform + 1];
  vTexCoord = inShortTexCoord0 * t0.xy + t0.zw;
  vTexCoord2 = inShortTexCoord1 * t1.xy + t1.zw;
  vNormalCoord = vTexCoord * vc[IN_repeat].xy;
#if CUSTOM
  vec4 a = vc[IN_transform + 2], b = vc[IN_transform + 3];
  vLightMapCoord = vec4(inTexCoord3 * a.xy + a.zw, inTexCoord3 * b.xy + b.zw);
#else
  vLightMapCoord = vec4(0.0);
#endif
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
