//! class CShdPS_WaterMask
//! kind pixel
//! mask 0x20
//! rows 0x300 0|0x20
//! roles - - - -

// Marks where the water lies.
void main() { oC0 = vec4(1.0); }
