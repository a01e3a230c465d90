//! class CShdVS_VertexColor
//! kind vertex
//! mask 0xF
//! rows 0x200 0|1|2 0|4 0|8
//! rows 0x300 0|1|2 0|4 0|8
//! input palette c12 needs 3
//! roles 0 - - -
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
layout(location = 4) in vec4 inColor;
out vec4 vColor;
out vec4 vFog;

void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vColor = inColor;
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
