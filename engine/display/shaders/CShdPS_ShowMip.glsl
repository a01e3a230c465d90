//! class CShdPS_ShowMip
//! kind pixel
//! mask 0x7F
//! rows 0x300 0|1|3|7|15 0|0x10 0|0x20 0|0x40
//! input size c0
//! input diffuse s0
//! input mipcolor s1
//! roles - - - -
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 vTexCoord;
in vec2 vMipCoord;

// The mip level the diffuse texture is sampled at, from the texel coordinates' screen derivatives,
// shown by the mip-colour texture read at exactly that level over the diffuse colour.
void main() {
  vec2 texel = vTexCoord * pc[IN_size].xy;
  vec2 dx = dFdx(texel), dy = dFdy(texel);
  float level = max(0.0, 0.5 * log2(max(dot(dx, dx), dot(dy, dy))) + 1.0);
  vec4 mipColor = textureLod(s1, vMipCoord, level);
  vec4 d = texture(s0, vTexCoord);
  oC0 = vec4(d.rgb + mipColor.a * (mipColor.rgb - d.rgb), d.a);
}
