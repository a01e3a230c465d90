//! class CShdVS_MPDiffuseUnshadedLayered
//! kind vertex
//! mask 0x3F
//! rows 0x200 0|1|2 0|4 0|8 0|0x10
//! rows 0x300 0|1|2 0|4 0|8 0|0x10
//! input palette c15 needs 3
//! input fogvolume c12 needs 8
//! input transform c11
//! roles 0 - 1 -
#define MP_LAYERED 1
#include "MPVertex.glsl"
