//! class CShdPS_SingleColor
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input spots c20
//! input lights c4
//! input specular c2
//! input diffuse c3
//! input colors c0
//! input slots slots
//! roles 4 1 0 5
#include "LightLoop.glsl"
in vec3 vWorld;
in vec3 vNormal;
in vec3 vEye;
in vec4 vFog;

void main() {
  vec3 n = normalize(vNormal);
  vec4 diffuse = pc[IN_diffuse];
  vec3 color = diffuse.rgb * (AmbientLight(n) + DiffuseLight(vWorld, n)) +
               pc[IN_specular].rgb * SpecularLight(vWorld, n, vEye, 32.0);
  oC0 = vec4(mix(color, vFog.rgb, vFog.a), diffuse.a);
}
