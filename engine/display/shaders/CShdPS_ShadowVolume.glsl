//! class CShdPS_ShadowVolume
//! kind pixel
//! mask 0x20
//! rows 0x300 0|0x20
//! roles - - - -

// Volumes only count in the stencil buffer; colour writes are off while they draw.
void main() { oC0 = vec4(0.0, 0.0, 0.0, 0.0); }
