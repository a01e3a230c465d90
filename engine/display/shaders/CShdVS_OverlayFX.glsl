//! class CShdVS_OverlayFX
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input extent c0
//! input cell c1
//! input stretch c2
//! input rotation c3
//! roles - - - -
layout(location = 0) in vec3 inPosition;
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;
out vec2 vScreen;

void main() {
  // extent: (size x, size y, position x, position y) in screen texture coordinates (v grows downwards);
  // the corner offset is a row vector times the rotation, and only its positive side stretches.
  vec4 extent = vc[IN_extent];
  vec4 r = vc[IN_rotation];
  vec2 corner = 0.5 * extent.xy * inPosition.xy;
  vec2 offset = vec2(corner.x * r.x + corner.y * r.z, corner.x * r.y + corner.y * r.w);
  vec2 g = 1.0 + clamp(offset, 0.0, 1.0) * (vc[IN_stretch].xy - 1.0);
  vec2 p = extent.zw + offset * g;
  // The quad's v = 0 corner lies at the bottom of the layer on screen: v is turned so the cell stands upright.
  vTexCoord = vec2(inTexCoord.x, 1.0 - inTexCoord.y) * vc[IN_cell].xy + vc[IN_cell].zw;
  vScreen = p;
  gl_Position = vec4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, 0.00001, 1.0);
}
