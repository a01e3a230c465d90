// The fog volume the object stands in, as the display's context packs it (three registers): (size x,
// size z, corner x, corner z), (size y, corner y, minus the yaw, clear distance + ramp), (colour, 1 / ramp).
// How much of its colour to take: none up to the clear distance inside the box, all a ramp further in.
#if VOLUMEFOG != 0 && IN_fogvolume >= 0
float VolumeFogAmount(vec3 world) {
  vec4 a = vc[IN_fogvolume], b = vc[IN_fogvolume + 1], c = vc[IN_fogvolume + 2];
  vec2 d = world.xz - a.zw;
  float s = sin(b.z), k = cos(b.z);
  vec3 local = vec3(k * d.x - s * d.y, world.y - b.y, s * d.x + k * d.y);
  // The depth inside the box: the distance to its nearest face, below 0 outside.
  vec3 inside = min(local, vec3(a.x, b.x, a.y) - local);
  float e = min(inside.x, min(inside.y, inside.z));
  return clamp(1.0 + (e - b.w) * c.w, 0.0, 1.0);
}
vec3 VolumeFogColor() { return vc[IN_fogvolume + 2].xyz; }
#else
float VolumeFogAmount(vec3 world) { return 0.0; }
vec3 VolumeFogColor() { return vec3(0.0); }
#endif

// The colour to blend towards and how much: distance and height fog from c8/c9, the fog volume's own
// colour where the object stands in one.
vec4 FogTerms(vec3 world) {
  float f = 1.0 - FogFactor(world);
  float v = VolumeFogAmount(world);
  return vec4(v > 0.0 ? VolumeFogColor() : vc[9].rgb, max(f, v));
}
