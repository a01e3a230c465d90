//! class CShdVS_Aiming
//! kind vertex
//! mask 0
//! rows 0x300 0
//! input side c15
//! input points c11
//! input colors c13
//! roles - - - -
// The unit ribbon (x across, z along) stretched from the first point (z = 0) to the second (z = 1), x
// times the side vector wide, shading from the first colour to the second.
#include "PreviewVertex.glsl"
layout(location = 0) in vec3 inPosition;
out vec4 vColor;

void main() {
  float z = inPosition.z;
  vColor = mix(vc[IN_colors], vc[IN_colors + 1], z);
  vec3 p = mix(vc[IN_points].xyz, vc[IN_points + 1].xyz, z) + inPosition.x * vc[IN_side].xyz;
  gl_Position = ClipPosition(WorldPosition(vec4(p, 1.0)));
}
