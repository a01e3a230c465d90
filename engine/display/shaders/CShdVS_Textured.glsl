//! class CShdVS_Textured
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! roles - - - -
#include "Common.glsl"
#include "VolumeFog.glsl"
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;
out vec4 vFog;

void main() {
  vec3 world = WorldPosition(vec4(inPosition, 1.0));
  vTexCoord = inTexCoord;
  vFog = FogTerms(world);
  gl_Position = ClipPosition(world);
}
