//! class CShdPS_VolumeFXColorMaterialPS
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|0x40 0|0x20 0|0x10 0|1|3|7|15
//! input color c0
//! input slots c0
//! roles - - - 1
in vec3 vView;
in vec3 vWorld;
in vec4 vFog;

void main() {
  vec4 color = pc[IN_color];
  oC0 = vec4(vFog.rgb + vFog.a * (color.rgb - vFog.rgb), color.a);
}
