// The water's mask passes: the surface moved as in the render pass, without its normal (for the grid kind
// or the kind that brings its own positions).
void main() {
  vec2 surface;
  vec3 world = WorldPosition(vec4(WaterLocalPoint(surface), 1.0));
  vec4 time = vc[IN_time];
  world.y += WaterWaveSum(world.xz, time.x, IN_waves).x - time.y;
  gl_Position = ClipPosition(world);
}
