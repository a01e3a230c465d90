//! class CShdPS_MPDiffuseUnshaded
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input diffuse s0
//! roles - - - -
#include "MPLight.glsl"
uniform sampler2D s0;

void main() {
  vec4 d = texture(s0, vTexCoord);
  oC0 = MPFog(d.rgb, d.a);
}
