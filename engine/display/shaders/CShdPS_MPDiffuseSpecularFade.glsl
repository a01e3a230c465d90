//! class CShdPS_MPDiffuseSpecularFade
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input specular c2
//! input colors c0
//! input lights c4
//! input slots c2
//! input diffuse s0
//! input diffuse2 s1
//! input fade s2
//! input specmap s3
//! roles 1 2 - 3
#include "MPLight.glsl"
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;

void main() {
  vec4 d = texture(s0, vTexCoord);
  vec4 d2 = texture(s1, vTexCoord);
  vec3 albedo = d.rgb + texture(s2, vTexCoord).a * (d2.rgb - d.rgb);
  oC0 = MPSpecularColor(albedo, d.a, texture(s3, vTexCoord).r);
}
