//! class CShdPS_ArrowDisplay
//! kind pixel
//! mask 0x20
//! rows 0x200 0
//! rows 0x300 0
//! rows 0x200 0x20
//! rows 0x300 0x20
//! same 0x20
//! input color c0
//! input texture s0
//! roles - - - -
// The texture's blue channel is the brightness, its red channel the coverage.
uniform sampler2D s0;
in vec4 vColor;
in vec2 vTexCoord;

void main() {
  vec4 c = texture(s0, vTexCoord);
  oC0 = vec4(c.b * vColor.rgb, c.r * vColor.a);
}
