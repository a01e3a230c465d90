// Untextured interface primitives: normalised 16-bit positions placed by a projection (scale xy, offset
// zw), the colour passed on.
layout(location = 0) in vec2 inPosition;
layout(location = 4) in vec4 inColor;
out vec4 vColor;

void main() {
  gl_Position = vec4(inPosition * vc[IN_projection].xy + vc[IN_projection].zw, 0.00001, 1.0);
  vColor = inColor;
}
