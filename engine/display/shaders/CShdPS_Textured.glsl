//! class CShdPS_Textured
//! kind pixel
//! mask 0x20
//! rows 0x200 0|0x20
//! rows 0x300 0|0x20
//! input texture s0
//! roles - - - -
uniform sampler2D s0;
in vec2 vTexCoord;
in vec4 vFog;

void main() {
  vec4 texel = texture(s0, vTexCoord);
  oC0 = vec4(mix(texel.rgb, vFog.rgb, vFog.a), texel.a);
}
