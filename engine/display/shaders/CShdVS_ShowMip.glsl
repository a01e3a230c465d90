//! class CShdVS_ShowMip
//! kind vertex
//! mask 0xF
//! rows 0x300 0|1|2 0|4 0|8
//! input palette c15 needs 3
//! input fogvolume c12 needs 8
//! input mipscale c11
//! roles 0 - 1 -
#include "Common.glsl"
#include "Skinning.glsl"
layout(location = 8) in vec2 inShortTexCoord0;
out vec2 vTexCoord;
out vec2 vMipCoord;

// The diffuse texture's coordinates from the first 16-bit set; the mip-colour texture's are the raw
// coordinates times the mip scale.
void main() {
  vec3 world = WorldPosition(SkinnedPosition(inPosition));
  vTexCoord = inShortTexCoord0 * 0.5 + 0.5;
  vMipCoord = inShortTexCoord0 * vc[IN_mipscale].xy;
  gl_Position = ClipPosition(world);
}
