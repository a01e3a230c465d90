// Which of a patch's four layers shows at a texel: layer k (1..3) replaces the ones below where twice
// the layer mask's channel k (red, green, blue) exceeds the red of the layer's own mask texture.
// Layers replace each other; they are not mixed. enabled: the layers that take part (x..w).
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
uniform sampler2D s5;
uniform sampler2D s6;
uniform sampler2D s7;
in vec2 vMask;
in vec4 vLayer01;
in vec4 vLayer23;

vec4 BakeLayerTexel(vec4 first, vec4 enabled) {
  vec4 w = texture(s7, vMask);
  vec4 result = enabled.x > 0.5 ? first : vec4(0.0, 0.0, 1.0, 1.0);
  if (enabled.y > 0.5 && 2.0 * w.r > texture(s4, vLayer01.zw).r) result = texture(s1, vLayer01.zw);
  if (enabled.z > 0.5 && 2.0 * w.g > texture(s5, vLayer23.xy).r) result = texture(s2, vLayer23.xy);
  if (enabled.w > 0.5 && 2.0 * w.b > texture(s6, vLayer23.zw).r) result = texture(s3, vLayer23.zw);
  return result;
}
