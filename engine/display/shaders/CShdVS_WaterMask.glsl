//! class CShdVS_WaterMask
//! kind vertex
//! mask 0
//! rows 0x300 0
//! input waves c11
//! input time c16
//! input grid c17
//! roles - - - -
#include "Common.glsl"
#include "WaterWaves.glsl"
#include "WaterMaskVertex.glsl"
