//! class CShdVS_WaterMaskPosVertex
//! kind vertex
//! mask 0
//! rows 0x300 0
//! input waves c11
//! input time c16
//! roles - - - -
#include "Common.glsl"
#include "WaterWaves.glsl"
#include "WaterMaskVertex.glsl"
