//! class CShdVS_ShadowCaster
//! kind vertex
//! mask 0xF
//! rows 0x200 0|1|2 0|4 0|8
//! rows 0x300 0|1|2 0|4 0|8
//! input palette c12 needs 3
//! roles 0 - - -
#include "Common.glsl"
#include "Skinning.glsl"
out float vDepth;

void main() {
  gl_Position = ClipPosition(WorldPosition(SkinnedPosition(inPosition)));
  vDepth = gl_Position.z / gl_Position.w;
}
