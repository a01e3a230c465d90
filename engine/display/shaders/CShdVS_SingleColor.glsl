//! class CShdVS_SingleColor
//! kind vertex
//! mask 0xF
//! rows 0x300 0|1|2 0|4 0|8
//! input palette c12 needs 3
//! roles 0 - - -
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
layout(location = 3) in vec3 inNormal;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vEye;
out vec4 vFog;

void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vWorld = world;
  vNormal = WorldDirection(SkinnedNormal(inNormal));
  vEye = vc[7].xyz;
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
