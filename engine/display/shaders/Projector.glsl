// Shadow-map lookup coordinates through the projector's four registers.
#if SHADOWMAP != 0 && IN_projector >= 0
vec4 ProjectorCoordinates(vec3 world) {
  vec4 w = vec4(world, 1.0);
  return vec4(dot(w, vc[IN_projector]), dot(w, vc[IN_projector + 1]), dot(w, vc[IN_projector + 2]),
              dot(w, vc[IN_projector + 3]));
}
#else
vec4 ProjectorCoordinates(vec3 world) { return vec4(0.0); }
#endif
