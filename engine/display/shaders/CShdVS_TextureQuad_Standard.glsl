//! class CShdVS_TextureQuad_Standard
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input projection c0
//! input texscale c1
//! roles - - - -
#include "InterfaceQuad.glsl"

void main() { InterfaceQuad(vc[IN_projection], vc[IN_texscale]); }
