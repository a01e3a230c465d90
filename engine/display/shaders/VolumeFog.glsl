// The fog volume the object stands in (three registers: half sizes x and z with the centre x and z;
// half size y, centre y, angle and reach; colour and 1 / distance): how much of its colour to take.
#if VOLUMEFOG != 0 && IN_fogvolume >= 0
float VolumeFogAmount(vec3 world) {
  vec4 a = vc[IN_fogvolume], b = vc[IN_fogvolume + 1], c = vc[IN_fogvolume + 2];
  vec2 d = world.xz - a.zw;
  float s = sin(b.z), k = cos(b.z);
  vec2 r = vec2(k * d.x - s * d.y, s * d.x + k * d.y);
  vec3 outside = max(abs(vec3(r.x, world.y - b.y, r.y)) - vec3(a.x, b.x, a.y), vec3(0.0));
  return clamp(1.0 - length(outside) * c.w, 0.0, 1.0) * step(0.0, b.w);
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
