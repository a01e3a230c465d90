//! class CShdVS_ShadowVolumeClipNear
//! kind vertex
//! mask 0xC
//! rows 0x300 0|4 0|8
//! input nearDistance c12
//! input nearPlane c11
//! roles - - - -
#include "Common.glsl"

// Vertices closer to the near plane than the given distance are pushed along its normal, so a volume the
// camera stands in is not cut open by the near plane.
void main() {
  vec4 plane = vc[IN_nearPlane];
  vec3 p = inPosition;
  float d = dot(plane.xyz, p) + plane.w;
  p += max(vc[IN_nearDistance].x - d, 0.0) * plane.xyz;
  gl_Position = ClipPosition(WorldPosition(vec4(p, 1.0)));
}
