//! class CShdPS_BakeColor
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input layer0 s0
//! input layer1 s1
//! input layer2 s2
//! input layer3 s3
//! input layermask s7
//! input mask1 s4
//! input mask2 s5
//! input mask3 s6
//! input slots c0
//! roles - - - 8
#include "TerrainBakePixel.glsl"

void main() { oC0 = vec4(BakeLayerTexel(texture(s0, vLayer01.xy), vec4(1.0)).rgb, 1.0); }
