//! class CShdVS_BakeNormal
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input placement c4
//! input rotation c0
//! input mask c8
//! input grid c10
//! input rect c9
//! roles - - - -
#include "TerrainBakeVertex.glsl"
// The patch's frame at the vertex (bake vertices on stream 1): unnormalised normal, tangent, binormal.
layout(location = 0) in vec3 inNormal;
layout(location = 6) in vec3 inTangent;
layout(location = 7) in vec3 inBinormal;
out vec3 vNormal;
out vec3 vTangent;
out vec3 vBinormal;

void main() {
  BakeGridVertex();
  vNormal = inNormal;
  vTangent = inTangent;
  vBinormal = inBinormal;
}
