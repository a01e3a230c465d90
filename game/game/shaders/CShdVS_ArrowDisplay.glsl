//! class CShdVS_ArrowDisplay
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input points c11
//! input color c72
//! input side c71
//! roles - - - -
// A ribbon through a list of points of one register each (position and texture v), the half-width side
// vector at its own register. A vertex names its point (byte 1), its side (byte 2) and its opacity
// (byte 0).
#include "PreviewVertex.glsl"
layout(location = 1) in vec4 inWeight;
out vec4 vColor;
out vec2 vTexCoord;

void main() {
  float s = inWeight.x;
  int k = IN_points + VertexByte(inWeight.y);
  vec3 p = vc[k].xyz + (2.0 * s - 1.0) * vc[IN_side].xyz;
  vTexCoord = vec2(s, vc[k].w);
  vColor = vec4(vc[IN_color].rgb, vc[IN_color].a * inWeight.z);
  gl_Position = ClipPosition(p);
}
