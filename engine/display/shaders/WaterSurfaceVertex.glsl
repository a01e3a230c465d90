// The water surface of the render pass: the moved point with its wave normal and height, the surface,
// reflection, screen, ripple and light-map coordinates, and the fog; for the grid kind (IN_grid) or the
// kind that brings its own positions.
out vec2 vSurface;
out vec4 vNormalHeight;
out vec3 vEye;
out vec4 vReflection;
out vec4 vScreen;
out vec4 vRipple01;
out vec4 vRipple23;
out vec4 vLightMap;
out vec4 vFog;

void main() {
  vec2 surface;
  vec3 world = WorldPosition(SkinnedPosition(WaterLocalPoint(surface)));
  vec4 time = vc[IN_time];
  vec3 sums = WaterWaveSum(world.xz, time.x, IN_waves);
  float h = sums.x - time.y;
  world.y += h;
  vNormalHeight = vec4(normalize(vec3(sums.y, 1.0, sums.z)), h);
  vec4 clip = ClipPosition(world);
  gl_Position = clip;
  vSurface = surface * vc[IN_surface].xy + vc[IN_surface].zw;
  vEye = normalize(world - vc[7].xyz);
  vec4 c = vc[IN_reflection];
  vReflection = vec4(clip.x * c.x + 0.5 * clip.w, clip.y * c.y + 0.5 * clip.w, clip.z, clip.w);
  vScreen = vec4(0.5 * clip.x + 0.5 * clip.w, -0.5 * clip.y + 0.5 * clip.w, clip.z, clip.w);
  vec4 p = vec4(world, time.x);
  vRipple01 = vec4(dot(p, vc[IN_waves + 5]), dot(p, vc[IN_waves + 6]), dot(p, vc[IN_waves + 7]),
                   dot(p, vc[IN_waves + 8]));
  vRipple23 = vec4(dot(p, vc[IN_waves + 9]), dot(p, vc[IN_waves + 10]), dot(p, vc[IN_waves + 11]),
                   dot(p, vc[IN_waves + 12]));
  vec4 a = vc[IN_lightmaps], b = vc[IN_lightmaps + 1];
  vLightMap = vec4(vSurface * a.xy + a.zw, vSurface * b.xy + b.zw);
  float d = clamp(length(world - vc[7].xyz) * vc[8].x + vc[8].y, 0.0, 1.0);
  vFog = vec4(vc[9].rgb, clamp(d - clamp((world.y * vc[8].z + vc[8].w) * (1.0 - d), 0.0, 1.0), 0.0, 1.0));
}
