//! class CShdPS_MPDiffuseUnshadedLayered
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input layer s0
//! input diffuse s1
//! roles - - - -
#include "MPLight.glsl"
uniform sampler2D s0;
uniform sampler2D s1;

void main() {
  vec4 d = texture(s1, vTexCoord);
  oC0 = MPFog(2.0 * d.rgb * texture(s0, vTexCoord2).rgb, d.a);
}
