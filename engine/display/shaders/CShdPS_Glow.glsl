//! class CShdPS_Glow
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input source s0
//! input kernel c0
//! input scale c9
//! input bias c10
//! roles - - - -
uniform sampler2D s0;
in vec2 vTexCoord;
#include "Kernel.glsl"

void main() {
  // The bright pass: how far the blurred colour's brightest channel rises over the threshold.
  vec3 c = KernelSum(s0, vTexCoord, vec2(1.0));
  vec3 over = clamp(c * pc[IN_scale].rgb + pc[IN_bias].rgb, 0.0, 1.0);
  float m = max(over.r, max(over.g, over.b));
  oC0 = vec4(1.4 * m * c, 1.0);
}
