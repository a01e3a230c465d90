//! class CShdPS_BakeOverlayDirectLightScale
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input threshold c1
//! input opacity c0
//! input colour s0
//! input slots c0
//! roles - - - 3
// Darkens the direct light: no change below the threshold start, then towards the texel's green over the
// threshold width (1 / width in y). Only alpha is written.
uniform sampler2D s0;
in vec2 vTexCoord;

void main() {
  vec4 c = texture(s0, vTexCoord);
  vec4 t = pc[IN_threshold];
  float value = c.a < t.x ? 1.0 : 1.0 + clamp((c.a - t.x) * t.y, 0.0, 1.0) * (c.g - 1.0);
  oC0 = vec4(0.0, 0.0, 0.0, (1.0 - value) * pc[IN_opacity].x);
}
