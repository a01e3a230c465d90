//! class CShdVS_BakeOverlayNormal
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input transform c3
//! input rotation c0
//! input position c2
//! roles - - - -
#include "TerrainOverlayVertex.glsl"
// A decal's normal lies in an upward frame.
out vec3 vNormal;
out vec3 vTangent;
out vec3 vBinormal;

void main() {
  OverlayVertex();
  vNormal = vec3(0.0, 1.0, 0.0);
  vTangent = vec3(1.0, 0.0, 0.0);
  vBinormal = vec3(0.0, 0.0, -1.0);
}
