//! class CShdVS_CurveDisplay
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! input basis c131
//! input points c11
//! roles - - - -
// A ribbon along a cubic Hermite curve: three registers a control point (position and texture v, tangent,
// side and width), the basis as its four columns. A vertex names its segment (byte 1), its parameter
// along it (byte 0) and its side of the ribbon (byte 2).
#include "PreviewVertex.glsl"
layout(location = 1) in vec4 inWeight;
out vec2 vTexCoord;

void main() {
  float s = inWeight.x;
  float t = inWeight.z;
  int a = IN_points + VertexByte(inWeight.y) * 3;
  int b = a + 3;
  vec4 powers = vec4(t * t * t, t * t, t, 1.0);
  vec4 w = vec4(dot(powers, vc[IN_basis]), dot(powers, vc[IN_basis + 1]), dot(powers, vc[IN_basis + 2]),
                dot(powers, vc[IN_basis + 3]));
  vec3 p = w.x * vc[a].xyz + w.y * vc[b].xyz + w.z * vc[a + 1].xyz + w.w * vc[b + 1].xyz;
  vec3 side = mix(vc[a + 2].xyz, vc[b + 2].xyz, t);
  float width = mix(vc[a + 2].w, vc[b + 2].w, t);
  float len = length(side);
  if (len > 0.0) p += (2.0 * s - 1.0) * (side / len) * width;
  vTexCoord = vec2(s, mix(vc[a].w, vc[b].w, t));
  gl_Position = ClipPosition(p);
}
