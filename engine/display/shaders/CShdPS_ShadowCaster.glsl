//! class CShdPS_ShadowCaster
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! roles - - - -
in float vDepth;

void main() { oC0 = vec4(vDepth, vDepth, vDepth, 1.0); }
