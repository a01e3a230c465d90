//! class CShdPS_BakeOverlayNormal
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input opacity c0
//! input normalmap s1
//! input colour s0
//! input slots c0
//! roles - - - 3
// The decal's normal (alpha and green hold x and y) in the upward frame, blended with the colour's alpha.
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 vTexCoord;
in vec3 vNormal;
in vec3 vTangent;
in vec3 vBinormal;

void main() {
  vec4 t = texture(s1, vTexCoord);
  float x = 2.0 * t.a - 1.0, y = 2.0 * t.g - 1.0;
  vec3 n = normalize(x * vTangent + y * vBinormal + sqrt(max(0.0, 1.0 - x * x - y * y)) * vNormal);
  oC0 = vec4(n * 0.5 + 0.5, texture(s0, vTexCoord).a * pc[IN_opacity].x);
}
