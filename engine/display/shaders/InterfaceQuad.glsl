// The interface's pixel quads: normalised 16-bit positions and texel coordinates, placed by a projection
// (scale xy, offset zw) and a texel scale; the depth stays at the near end.
layout(location = 0) in vec2 inPosition;
layout(location = 4) in vec4 inColor;
layout(location = 8) in vec2 inTexCoord;
out vec4 vColor;
out vec2 vTexCoord;

void InterfaceQuad(vec4 projection, vec4 texelScale) {
  gl_Position = vec4(inPosition * projection.xy + projection.zw, 0.00001, 1.0);
  vTexCoord = texelScale.xy * inTexCoord;
  vColor = inColor;
}
