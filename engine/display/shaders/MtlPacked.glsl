// The packed 32-byte vertex of the CMtl families: position, normal in the first colour, tangent in the
// second, binormal in the fourth packed word ("BlendWeight1"), two 16-bit coordinate sets in -1..1 and,
// with a light map, a third set of floats.
layout(location = 4) in vec4 inPackedNormal;
layout(location = 5) in vec4 inPackedTangent;
layout(location = 14) in vec4 inPackedBinormal;
layout(location = 8) in vec2 inTexCoord0;
layout(location = 9) in vec2 inTexCoord1;
layout(location = 10) in vec2 inTexCoord2;

// A direction of the packed vertex: blue, green and red as x, y and z, each channel c as 2 c - 1.
vec3 MtlUnpack(vec4 c) { return vec3(c.b, c.g, c.r) * 2.0 - 1.0; }
