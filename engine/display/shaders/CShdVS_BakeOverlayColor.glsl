//! class CShdVS_BakeOverlayColor
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input transform c3
//! input rotation c0
//! input position c2
//! roles - - - -
#include "TerrainOverlayVertex.glsl"

void main() { OverlayVertex(); }
