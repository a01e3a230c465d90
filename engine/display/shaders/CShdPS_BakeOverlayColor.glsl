//! class CShdPS_BakeOverlayColor
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input opacity c0
//! input colour s0
//! input slots c0
//! roles - - - 2
uniform sampler2D s0;
in vec2 vTexCoord;

void main() {
  vec4 c = texture(s0, vTexCoord);
  oC0 = vec4(c.rgb, c.a * pc[IN_opacity].x);
}
