//! class CShdPS_MPDiffuse
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input colors c0
//! input lights c4
//! input slots c2
//! input diffuse s0
//! roles 0 1 - 2
#include "MPLight.glsl"
uniform sampler2D s0;

void main() {
  vec4 d = texture(s0, vTexCoord);
  vec3 n = normalize(vNormal);
  MPLighting l = MPLight(n, 1.0);
  oC0 = MPFog(d.rgb * (l.diffuse + MPAmbient(n)), d.a);
}
