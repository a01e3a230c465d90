//! class CShdPS_SpecularObjectNormalAO
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0x10 0|0x20 0|0x40
//! input lights c4
//! input colors c0
//! input slots slots
//! input diffuse s0
//! input normals s1
//! roles 1 0 - 2
#define MTL_LACQUER 0
#include "SpecularObjectNormalPixel.glsl"
