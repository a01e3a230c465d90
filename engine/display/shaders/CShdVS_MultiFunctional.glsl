//! class CShdVS_MultiFunctional
//! kind vertex
//! mask 0xF
//! rows 0x300 0|1|2 0|4 0|8
//! input fogvolume c12 needs 8
//! input palette c15 needs 3
//! roles 1 - 0 -
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
layout(location = 3) in vec3 inNormal;
layout(location = 8) in vec2 inTexCoord;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vEyeDirection;
out vec2 vTexCoord;
out vec4 vFog;

void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vNormal = WorldDirection(SkinnedNormal(inNormal));
  vEyeDirection = normalize(world - vc[7].xyz);
  vTexCoord = inTexCoord;
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
