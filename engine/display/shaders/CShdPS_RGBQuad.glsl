//! class CShdPS_RGBQuad
//! kind pixel
//! mask 0x7F
//! rows 0x200 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input frame s0
//! input second s1
//! input offset c0
//! input scale c1
//! input white c2
//! input spare c3
//! roles - - - 5
#include "FrameQuad.glsl"
