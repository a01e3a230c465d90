//! class CShdVS_SpecularObjectNormal
//! kind vertex
//! mask 0xF
//! rows 0x300 0|1|2 0|4 0|8
//! input transform c11
//! input fogvolume c12 needs 8
//! input palette c15 needs 3
//! roles 2 - 1 -
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
layout(location = 8) in vec2 inTexCoord0;
out vec3 vWorld;
out vec3 vEyeDirection;
out vec2 vTexCoord;
out vec4 vFog;

// Position and one 16-bit coordinate set; the normal comes from the object-space normal map.
void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vEyeDirection = normalize(world - vc[7].xyz);
  vec4 t = vc[IN_transform];
  vTexCoord = inTexCoord0 * t.xy + t.zw;
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
