//! class CShdVS_SpecularTangentNormals
//! kind vertex
//! mask 0xF
//! rows 0x300 0|1|2 0|4 0|8
//! input transforms c11
//! input fogvolume c13 needs 8
//! input palette c16 needs 3
//! roles 2 - 1 -
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
#include "MtlPacked.glsl"
out vec3 vWorld;
out vec3 vEyeDirection;
out vec4 vTexCoord;
out vec3 vTangent;
out vec3 vBinormal;
out vec3 vNormal;
out vec4 vFog;

// The tangent frame goes to the pixels, which take the light and half vectors into tangent space.
void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vEyeDirection = normalize(world - vc[7].xyz);
  vec4 a = vc[IN_transforms], b = vc[IN_transforms + 1];
  vTexCoord = vec4(inTexCoord0 * a.xy + a.zw, inTexCoord1 * b.xy + b.zw);
  vTangent = WorldDirection(MtlUnpack(inPackedTangent));
  vBinormal = WorldDirection(MtlUnpack(inPackedBinormal));
  vNormal = WorldDirection(MtlUnpack(inPackedNormal));
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
