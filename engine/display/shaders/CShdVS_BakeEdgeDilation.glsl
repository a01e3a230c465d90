//! class CShdVS_BakeEdgeDilation
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input corners c0
//! roles - - - -
// Corner n of the copy mesh (its number in every byte of the blend indices) reads its position and
// texture coordinate from register n.
layout(location = 2) in vec4 inBlendIndices;
out vec2 vTexCoord;

void main() {
  vec4 c = vc[IN_corners + int(inBlendIndices.x * 255.002)];
  gl_Position = vec4(c.xy, 0.00001, 1.0);
  vTexCoord = c.zw;
}
