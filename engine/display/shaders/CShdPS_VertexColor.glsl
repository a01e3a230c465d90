//! class CShdPS_VertexColor
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! roles - - - -
#include "FlatColor.glsl"
