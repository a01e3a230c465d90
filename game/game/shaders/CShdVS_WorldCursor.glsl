//! class CShdVS_WorldCursor
//! kind vertex
//! mask 0
//! rows 0x200 0
//! rows 0x300 0
//! roles - - - -
#include "PreviewVertex.glsl"
layout(location = 0) in vec3 inPosition;
layout(location = 4) in vec4 inColor;
layout(location = 8) in vec2 inTexCoord;
out vec4 vColor;
out vec2 vTexCoord;

void main() {
  vColor = inColor;
  vTexCoord = inTexCoord;
  gl_Position = ClipPosition(WorldPosition(vec4(inPosition, 1.0)));
}
