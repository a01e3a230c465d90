//! class CShdVS_MonoColor
//! kind vertex
//! mask 0xF
//! rows 0x200 0|1|2 0|4 0|8
//! rows 0x300 0|1|2 0|4 0|8
//! input fogvolume c12 needs 8
//! input palette c15 needs 3
//! input color c11
//! roles 1 - 0 -
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
out vec4 vColor;
out vec4 vFog;

void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vColor = vc[IN_color];
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
