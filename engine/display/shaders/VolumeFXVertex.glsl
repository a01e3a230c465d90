// What the volume-effect vertex programs share: the slice position of the unit cube through the world
// rows, the view direction, and the fog output (colour, visibility: 1 clear) with the fog volume's term
// where the variant has one. The fog volume's three registers hold (size x, size z, corner x, corner z),
// (size y, corner y, minus the yaw, distance + max(scale, 0)) and (colour, 1 / scale).
#include "Common.glsl"
out vec3 vView;
out vec3 vWorld;
out vec4 vFog;

vec4 VolumeFXFog(vec3 world) {
  float f = FogFactor(world);
  vec4 fog = vec4(vc[9].rgb, f);
#if VOLUMEFOG != 0 && IN_fogvolume >= 0
  vec4 a = vc[IN_fogvolume], b = vc[IN_fogvolume + 1], c = vc[IN_fogvolume + 2];
  vec2 d = world.xz - a.zw;
  float s = sin(b.z), k = cos(b.z);
  vec3 local = vec3(k * d.x - s * d.y, world.y - b.y, s * d.x + k * d.y);
  vec3 size = vec3(a.x, b.x, a.y);
  vec3 inside = min(local, size - local);
  float e = min(inside.x, min(inside.y, inside.z));
  float q = (e - b.w) * c.w;
  float v = clamp(-q * (1.0 - f), 0.0, 1.0);
  fog = vec4(vc[9].rgb + f * (1.0 - v) * (c.rgb - vc[9].rgb), min(f, max(-q, 0.0)));
#endif
  return fog;
}

vec3 VolumeFXSlice() {
  vec3 world = WorldPosition(vec4(inPosition, 1.0));
  vWorld = world;
  vView = normalize(world - vc[7].xyz);
  vFog = VolumeFXFog(world);
  gl_Position = ClipPosition(world);
  return world;
}
