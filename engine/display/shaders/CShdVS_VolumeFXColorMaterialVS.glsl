//! class CShdVS_VolumeFXColorMaterialVS
//! kind vertex
//! mask 0x1C
//! rows 0x300 0|16 0|8 0|4
//! input fogvolume c11 needs 8
//! roles - - 0 -
#include "VolumeFXVertex.glsl"

void main() { VolumeFXSlice(); }
