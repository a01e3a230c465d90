//! class CShdPS_VideoQuad
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input frame s0
//! input second s1
//! input offset c0
//! input scale c1
//! input white c2
//! roles - - - 3
#include "FrameQuad.glsl"
