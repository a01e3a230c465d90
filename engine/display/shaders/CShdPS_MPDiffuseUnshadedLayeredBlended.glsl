//! class CShdPS_MPDiffuseUnshadedLayeredBlended
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input alpha s0
//! input layer s1
//! input diffuse s2
//! roles - - - -
#include "MPLight.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;

void main() {
  vec4 d = texture(s2, vTexCoord);
  oC0 = MPFog(2.0 * d.rgb * texture(s1, vTexCoord2).rgb, texture(s0, vTexCoord).a);
}
