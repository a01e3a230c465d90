//! class CShdPS_Standard
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input lights c4
//! input colors c0
//! input diffuse s0
//! input slots slots
//! roles 1 0 - 3
#include "LightLoop.glsl"
uniform sampler2D s0;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vTexCoord;
in vec4 vFog;

void main() {
  vec4 texel = texture(s0, vTexCoord);
  vec3 n = normalize(vNormal);
  vec3 color = texel.rgb * (AmbientLight(n) + DiffuseLight(vWorld, n));
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), texel.a);
}
