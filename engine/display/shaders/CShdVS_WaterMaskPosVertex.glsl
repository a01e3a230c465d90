//! class CShdVS_WaterMaskPosVertex
//! kind vertex
//! mask 0
//! rows 0x300 0
//! input waves c11
//! input time c16
//! roles - - - -
#include "Common.glsl"
#include "WaterWaves.glsl"

// The surface moved as in the render pass, without its normal.
void main() {
  vec2 surface;
  vec3 world = WorldPosition(vec4(WaterLocalPoint(surface), 1.0));
  vec4 time = vc[IN_time];
  world.y += WaterWaveSum(world.xz, time.x, IN_waves, -1).x - time.y;
  gl_Position = ClipPosition(world);
}
