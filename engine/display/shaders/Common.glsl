// What every generated vertex program reads: c0..c2 the world transform (transposed), c3..c6 the
// view-projection (transposed), c7 the eye, c8 the fog factors, c9 the fog colour.
layout(location = 0) in vec3 inPosition;

vec3 WorldPosition(vec4 local) {
  return vec3(dot(local, vc[0]), dot(local, vc[1]), dot(local, vc[2]));
}

vec3 WorldDirection(vec3 local) {
  return vec3(dot(local, vc[0].xyz), dot(local, vc[1].xyz), dot(local, vc[2].xyz));
}

vec4 ClipPosition(vec3 world) {
  vec4 w = vec4(world, 1.0);
  return vec4(dot(w, vc[3]), dot(w, vc[4]), dot(w, vc[5]), dot(w, vc[6]));
}

// Distance fog times height fog, 1 where there is none.
float FogFactor(vec3 world) {
  float d = clamp(length(world - vc[7].xyz) * vc[8].x + vc[8].y, 0.0, 1.0);
  float h = clamp(world.y * vc[8].z + vc[8].w, 0.0, 1.0);
  return d * h;
}
