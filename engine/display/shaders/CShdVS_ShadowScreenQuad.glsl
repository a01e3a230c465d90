//! class CShdVS_ShadowScreenQuad
//! kind vertex
//! mask 0xC
//! rows 0x300 0|4 0|8
//! roles - - - -
layout(location = 0) in vec3 inPosition;
layout(location = 8) in vec2 inTexCoord;
out vec2 vTexCoord;

// The darkening quad is given in clip space.
void main() {
  vTexCoord = inTexCoord;
  gl_Position = vec4(inPosition, 1.0);
}
