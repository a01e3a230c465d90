// The packed 32-byte vertex: position, the normal in the first colour (x, y, z from its blue, green and
// red bytes, each as 2c - 1), the tangent likewise in the second colour's rgb with the ambient factor in
// its alpha, the binormal in the second blend weight, and two 16-bit coordinate sets in -1..1.
#include "Common.glsl"
#include "Skinning.glsl"
#include "VolumeFog.glsl"
layout(location = 4) in vec4 inPackedNormal;
layout(location = 5) in vec4 inPackedTangent;
layout(location = 14) in vec4 inPackedBinormal;
layout(location = 8) in vec2 inShortTexCoord0;
layout(location = 9) in vec2 inShortTexCoord1;

vec3 UnpackDirection(vec4 c) { return vec3(c.z, c.y, c.x) * 2.0 - 1.0; }
vec3 PackedNormal() { return UnpackDirection(inPackedNormal); }
vec3 PackedTangent() { return UnpackDirection(inPackedTangent); }
vec3 PackedBinormal() { return UnpackDirection(inPackedBinormal); }
float PackedAmbient() { return inPackedTangent.w; }
