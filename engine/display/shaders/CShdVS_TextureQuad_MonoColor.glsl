//! class CShdVS_TextureQuad_MonoColor
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input projection c0
//! roles - - - -
#include "InterfacePlain.glsl"
