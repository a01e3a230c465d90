//! class CShdPS_TangentNormalSpecularLayered
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input spots c20
//! input lights c4
//! input colors c0
//! input slots slots
//! input selfillum c2
//! input specular c3
//! input diffuse s0
//! input normal s1
//! input lightmapA s4 needs 0x40
//! input lightmapB s5 needs 0x40
//! input overlay s2
//! input specmap s3
//! roles 2 1 0 3
#define TN_OVERLAY 1
#define TN_SPECULAR 1
#include "TangentNormalPixel.glsl"
