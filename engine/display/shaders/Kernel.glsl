// The 9-tap kernel of the glow and blur passes: per entry (x offset, y offset, 0, weight) from IN_kernel on.
vec3 KernelSum(sampler2D source, vec2 centre, vec2 scale) {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 9; ++i) {
    vec4 entry = pc[IN_kernel + i];
    sum += entry.w * texture(source, centre + entry.xy * scale).rgb;
  }
  return sum;
}
