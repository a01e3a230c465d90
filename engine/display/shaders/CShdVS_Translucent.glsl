//! class CShdVS_Translucent
//! kind vertex
//! mask 0xF
//! rows 0x300 0|1|2 0|4 0|8
//! input view c11
//! input fogvolume c12 needs 8
//! input palette c15 needs 3
//! roles 2 - 1 -
#define MTL_TANGENT 0
#include "TranslucentVertex.glsl"
