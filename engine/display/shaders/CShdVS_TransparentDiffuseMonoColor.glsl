//! class CShdVS_TransparentDiffuseMonoColor
//! kind vertex
//! mask 0x3F
//! rows 0x300 0|1|2 0|4 0|8 0|0x10
//! input palette c15 needs 3
//! input material c11
//! roles 0 - - -
#include "Common.glsl"
#include "Skinning.glsl"
layout(location = 3) in vec3 inNormal;
layout(location = 8) in vec2 inTexCoord;
out vec3 vNormal;
out vec3 vToEye;
out vec2 vTexCoord;

// Pushed out along the normal by the material's normal factor; no fog, no lights.
void main() {
  vec3 normal = SkinnedNormal(inNormal);
  vec4 local = SkinnedPosition(inPosition);
  local.xyz += normal * vc[IN_material].x;
  vec3 world = WorldPosition(local);
  vNormal = WorldDirection(normal);
  vToEye = vc[7].xyz - world;
  vTexCoord = inTexCoord;
  gl_Position = ClipPosition(world);
}
