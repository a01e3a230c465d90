//! class CShdVS_TransparentNormal
//! kind vertex
//! mask 0x1F
//! rows 0x300 0|1|2 0|4 0|8 0|0x10
//! input transforms c11
//! input repeat c15
//! input fogvolume c16 needs 8
//! input palette c19 needs 3
//! roles 3 - 2 -
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
#include "MtlPacked.glsl"
out vec3 vWorld;
out vec3 vEyeDirection;
out vec4 vTexCoord;
out vec4 vLightMap;
out vec3 vTangent;
out vec3 vBinormal;
out vec3 vNormal;
out vec4 vFog;

// The diffuse coordinates, the normal map's repeated ones and, with a light map, those of maps A and B.
void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vEyeDirection = normalize(world - vc[7].xyz);
  vec4 t = vc[IN_transforms];
  vec2 uv = inTexCoord0 * t.xy + t.zw;
  vTexCoord = vec4(uv, uv * vc[IN_repeat].xy);
#if CUSTOM
  vec4 a = vc[IN_transforms + 2], b = vc[IN_transforms + 3];
  vLightMap = vec4(inTexCoord2 * a.xy + a.zw, inTexCoord2 * b.xy + b.zw);
#else
  vLightMap = vec4(0.0);
#endif
  vTangent = WorldDirection(MtlUnpack(inPackedTangent));
  vBinormal = WorldDirection(MtlUnpack(inPackedBinormal));
  vNormal = WorldDirection(MtlUnpack(inPackedNormal));
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
