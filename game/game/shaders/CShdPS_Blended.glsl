//! class CShdPS_Blended
//! kind pixel
//! mask 0x20
//! rows 0x200 0
//! rows 0x300 0
//! rows 0x200 0x20
//! rows 0x300 0x20
//! same 0x20
//! input color c0
//! input texture s0
//! roles - - - -
// One colour from the constant.
void main() { oC0 = pc[IN_color]; }
