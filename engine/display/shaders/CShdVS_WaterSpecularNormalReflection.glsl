//! class CShdVS_WaterSpecularNormalReflection
//! kind vertex
//! mask 0x3F
//! rows 0x300 0|1|2 0|4 0|8 0|0x10
//! input waves c11
//! input lightmaps c25
//! input time c27
//! input reflection c28
//! input surface c29
//! input fogvolume c31 needs 8
//! input palette c40 needs 3
//! input projector c34 needs 4
//! input grid c30
//! roles 6 7 5 -
#include "Common.glsl"
#include "Skinning.glsl"
#include "WaterWaves.glsl"
#include "WaterSurfaceVertex.glsl"
