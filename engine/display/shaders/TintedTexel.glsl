// A texel g tinted by colour, relative to the multiplier the blend mode needs to stay neutral when faded.
vec4 TintedTexel(vec4 g, vec4 colour, vec4 multiplier) {
  return vec4(multiplier.rgb + multiplier.a * (g.rgb * colour.rgb - multiplier.rgb), g.a * colour.a);
}
