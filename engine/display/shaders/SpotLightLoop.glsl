// The light slots of the per-pixel families: pc[IN_lights + 2i] (position, 1 / range^2) and colour,
// pc[IN_spots + 2i] spot direction and (cosine limit, scale); the spot factor is left out (1) in the
// variants with feature 0x10. slotLight gives a slot's a x s x C and its direction.
vec3 SlotLight(int i, vec3 world, out vec3 l) {
  vec4 p = pc[IN_lights + 2 * i], c = pc[IN_lights + 2 * i + 1];
  vec3 d = p.xyz - world;
  float a = clamp(2.0 * max(0.0, 1.0 - dot(d, d) * p.w), 0.0, 1.0);
  l = normalize(d);
  float s = 1.0;
#if NO_SPOT == 0 && IN_spots >= 0
  vec4 sd = pc[IN_spots + 2 * i], sc = pc[IN_spots + 2 * i + 1];
  s = clamp(1.0 - max(0.0, sc.x - dot(sd.xyz, -l)) * sc.y, 0.0, 1.0);
#endif
  return a * s * c.rgb;
}

vec3 ContextAmbient(vec3 n) {
#if IN_colors >= 0
  return pc[IN_colors + 1].rgb + (0.5 * n.y + 0.5) * (pc[IN_colors].rgb - pc[IN_colors + 1].rgb);
#else
  return vec3(0.0);
#endif
}
