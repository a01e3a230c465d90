// A decal's quad over the patch rectangle: the screen quad's corner scaled by the half sizes, turned and
// moved to the decal's centre; its texture coordinates through the decal's texture rectangle.
layout(location = 0) in vec3 inPosition;
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;

void OverlayVertex() {
  vec4 p = vc[IN_position];
  vec4 r0 = vc[IN_rotation], r1 = vc[IN_rotation + 1];
  vec2 q = vec2(inPosition.x * p.x, inPosition.y * p.y);
  gl_Position = vec4(q.x * r0.x + q.y * r0.y + p.z, q.x * r1.x + q.y * r1.y + p.w, 0.00001, 1.0);
  vec4 t = vc[IN_transform];
  vTexCoord = inTexCoord * t.xy + t.zw;
}
