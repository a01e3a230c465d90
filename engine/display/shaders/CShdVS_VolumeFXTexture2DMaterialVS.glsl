//! class CShdVS_VolumeFXTexture2DMaterialVS
//! kind vertex
//! mask 0x1C
//! rows 0x300 0|16 0|8 0|4
//! input fogvolume c11 needs 8
//! input detailmatrix c14 shift 8 3
//! input mainmatrix c11 shift 8 3
//! input detaildepth c18 shift 8 3
//! input maindepth c17 shift 8 3
//! roles - - 0 -
#include "VolumeFXVertex.glsl"
out vec3 vMain;
out vec3 vDetail;

// Texture coordinates (u, v) and depth d of the world point in a texture's frame, the coordinates
// moved along the depth direction.
vec3 VolumeFXMapping(vec3 world, int matrix, int depth) {
  vec4 w = vec4(world, 1.0);
  float d = dot(w, vc[matrix + 2]);
  return vec3(vec2(dot(w, vc[matrix]), dot(w, vc[matrix + 1])) + d * vc[depth].xy, d);
}

void main() {
  vec3 world = VolumeFXSlice();
  vMain = VolumeFXMapping(world, IN_mainmatrix, IN_maindepth);
  vDetail = VolumeFXMapping(world, IN_detailmatrix, IN_detaildepth);
}
