//! class CShdPS_Blur
//! kind pixel
//! mask 0x20
//! rows 0x300 0|0x20
//! input source s0
//! input kernel c0
//! input step c9
//! roles - - - -
uniform sampler2D s0;
in vec2 vTexCoord;
#include "Kernel.glsl"

void main() {
  // step: (texel x, texel y, step x, step y); the kernel's offsets are in texels around the moved centre.
  vec4 step = pc[IN_step];
  oC0 = vec4(KernelSum(s0, vTexCoord + step.zw, step.xy), 1.0);
}
