// What the preview and fog-of-war vertex programs share: c0..c2 the world transform (transposed), c3..c6
// the view-projection (transposed), as the view uploads them.
vec3 WorldPosition(vec4 local) {
  return vec3(dot(local, vc[0]), dot(local, vc[1]), dot(local, vc[2]));
}

vec4 ClipPosition(vec3 world) {
  vec4 w = vec4(world, 1.0);
  return vec4(dot(w, vc[3]), dot(w, vc[4]), dot(w, vc[5]), dot(w, vc[6]));
}

// A vertex byte read through a D3DCOLOR element (x = byte 2, y = byte 1, z = byte 0) as the whole number
// it was written as.
int VertexByte(float value) { return int(value * 255.0 + 0.5); }
