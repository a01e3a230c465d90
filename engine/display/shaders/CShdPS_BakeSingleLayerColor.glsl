//! class CShdPS_BakeSingleLayerColor
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input selection c0
//! input layer0 s0
//! input layer1 s1
//! input layer2 s2
//! input layer3 s3
//! input layermask s7
//! input mask1 s4
//! input mask2 s5
//! input mask3 s6
//! input slots c0
//! roles - - - 9
// Only the selected layers take part; without layer 0 the start colour is blue.
#include "TerrainBakePixel.glsl"

void main() { oC0 = vec4(BakeLayerTexel(texture(s0, vLayer01.xy), pc[IN_selection]).rgb, 1.0); }
