//! class CShdVS_Slide
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input rotation c0
//! input placement c1
//! roles - - - -
layout(location = 0) in vec3 inPosition;
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;

void main() {
  // placement: (scale, scale, position x, position y); the corner is a row vector times the rotation.
  vec4 r = vc[IN_rotation];
  vec2 corner = inPosition.xy * vc[IN_placement].xy;
  vec2 p = vec2(corner.x * r.x + corner.y * r.z, corner.x * r.y + corner.y * r.w) + vc[IN_placement].zw;
  vTexCoord = inTexCoord;
  gl_Position = vec4(p, 0.00001, 1.0);
}
