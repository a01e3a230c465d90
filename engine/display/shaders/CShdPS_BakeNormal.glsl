//! class CShdPS_BakeNormal
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input layermask s7
//! input mask1 s4
//! input mask2 s5
//! input mask3 s6
//! input layer0 s0
//! input layer1 s1
//! input layer2 s2
//! input layer3 s3
//! input slots c0
//! roles - - - 8
// The winning layer's tangent-space normal (alpha and green hold x and y) in the patch's frame; alpha 0
// leaves the direct light unscaled. z is clamped at 0 so that a texel beyond the unit circle stays finite.
#include "TerrainBakePixel.glsl"
in vec3 vNormal;
in vec3 vTangent;
in vec3 vBinormal;

void main() {
  vec4 t = BakeLayerTexel(texture(s0, vLayer01.xy), vec4(1.0));
  float x = 2.0 * t.a - 1.0, y = 2.0 * t.g - 1.0;
  vec3 n = normalize(x * normalize(vTangent) + y * normalize(vBinormal) +
                     sqrt(max(0.0, 1.0 - x * x - y * y)) * normalize(vNormal));
  oC0 = vec4(n * 0.5 + 0.5, 0.0);
}
