//! class CShdVS_ShadowVolume
//! kind vertex
//! mask 0xC
//! rows 0x300 0|4 0|8
//! roles - - - -
#include "Common.glsl"

// Shadow volume vertices are world positions already; the world rows are kept for prepared volumes.
void main() { gl_Position = ClipPosition(WorldPosition(vec4(inPosition, 1.0))); }
