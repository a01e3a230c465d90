//! class CShdPS_MPDiffuseSpecular
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input specular c2
//! input colors c0
//! input lights c4
//! input slots c2
//! input diffuse s0
//! input specmap s1
//! roles 1 2 - 3
#include "MPLight.glsl"
uniform sampler2D s0;
uniform sampler2D s1;

void main() {
  vec4 d = texture(s0, vTexCoord);
  oC0 = MPSpecularColor(d.rgb, d.a, texture(s1, vTexCoord).r);
}
