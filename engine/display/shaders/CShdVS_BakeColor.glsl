//! class CShdVS_BakeColor
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input placement c4
//! input rotation c0
//! input mask c8
//! input grid c10
//! input rect c9
//! roles - - - -
#include "TerrainBakeVertex.glsl"

void main() { BakeGridVertex(); }
