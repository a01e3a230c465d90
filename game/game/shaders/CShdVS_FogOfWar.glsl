//! class CShdVS_FogOfWar
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input rectangle c11
//! roles - - - -
// A screen rectangle: the vertex's x and y scaled and moved by the rectangle register, at depth 1e-05 so
// that it lies in front of everything drawn.
layout(location = 0) in vec3 inPosition;
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;

void main() {
  vTexCoord = inTexCoord;
  gl_Position = vec4(vc[IN_rectangle].xy * inPosition.xy + vc[IN_rectangle].zw, 0.00001, 1.0);
}
