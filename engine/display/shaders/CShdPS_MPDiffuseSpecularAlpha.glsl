//! class CShdPS_MPDiffuseSpecularAlpha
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
//! input alpha s2
//! roles 1 2 - 3
#include "MPLight.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;

void main() {
  vec3 d = texture(s0, vTexCoord).rgb;
  oC0 = MPSpecularColor(d, texture(s2, vTexCoord).a, texture(s1, vTexCoord).r);
}
