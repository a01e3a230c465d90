//! class CShdPS_GlowBlur
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input source s0
//! input kernel c0
//! roles - - - -
uniform sampler2D s0;
in vec2 vTexCoord;
#include "Kernel.glsl"

void main() { oC0 = vec4(KernelSum(s0, vTexCoord, vec2(1.0)), 1.0); }
