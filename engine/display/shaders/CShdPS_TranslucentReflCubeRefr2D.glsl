//! class CShdPS_TranslucentReflCubeRefr2D
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input lights c4
//! input spots c20
//! input slots slots
//! input glow c0
//! input translucency c1
//! input specular c2
//! input fresnel c3
//! input inverseindex c36
//! input diffuse s0
//! input normals s1
//! input specific s2
//! input projection c37
//! input refraction c41
//! input background s3
//! input cube s4
//! roles - 0 1 2
#define MTL_TANGENT 0
#define MTL_MODEL 0
#include "TranslucentPixel.glsl"
