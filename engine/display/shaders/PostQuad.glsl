// The post-effect passes draw the full-screen quad straight in clip space, just in front of the near plane,
// and read their input at texel centres: the coordinate plus the half-texel vector they are given.
layout(location = 0) in vec3 inPosition;
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;

void PostQuadPassThrough(vec4 halfTexel) {
  vTexCoord = inTexCoord + halfTexel.xy;
  gl_Position = vec4(inPosition.xy, 0.00001, 1.0);
}
