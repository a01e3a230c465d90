//! class CShdPS_Aiming
//! kind pixel
//! mask 0x20
//! rows 0x300 0
//! rows 0x300 0x20
//! same 0x20
//! roles - - - -
in vec4 vColor;

void main() { oC0 = vColor; }
