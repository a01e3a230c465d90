// The light slots as the CMtl families read them: slot i holds position and 1 / range^2, then colour
// and intensity; its spot record direction, then cosine limit and scale. Attenuation
// a = sat(2 max(0, 1 - |d|^2 / range^2)), spot factor s = sat(1 - max(0, c - u.(-l)) k) (1 in the
// variants without spot lights); the variants with feature 0x20 take specular light from the first two
// slots only.
#if LIGHT_SLOTS > 0 && IN_lights >= 0
#define MTL_LIGHT_SLOTS LIGHT_SLOTS
#else
#define MTL_LIGHT_SLOTS 0
#endif

// Diffuse a s C sat(n.l) and specular a s C sat(n.h)^32 of slot i, h between the light direction and
// the reversed eye direction; intensity is the colour's fourth value.
void MtlSlot(int i, vec3 world, vec3 n, vec3 eyeDirection, out vec3 diffuse, out vec3 specular,
             out float intensity) {
  diffuse = vec3(0.0);
  specular = vec3(0.0);
  intensity = 0.0;
#if MTL_LIGHT_SLOTS > 0
  vec4 p = pc[IN_lights + 2 * i], c = pc[IN_lights + 2 * i + 1];
  vec3 d = p.xyz - world;
  float a = clamp(2.0 * max(0.0, 1.0 - dot(d, d) * p.w), 0.0, 1.0);
  vec3 l = normalize(d);
  float s = 1.0;
#if IN_spots >= 0 && NO_SPOT == 0
  vec4 sd = pc[IN_spots + 2 * i], sc = pc[IN_spots + 2 * i + 1];
  s = clamp(1.0 - max(0.0, sc.x - dot(sd.xyz, -l)) * sc.y, 0.0, 1.0);
#endif
  vec3 h = normalize(l - eyeDirection);
  diffuse = a * s * c.rgb * clamp(dot(n, l), 0.0, 1.0);
  specular = a * s * c.rgb * pow(clamp(dot(n, h), 0.0, 1.0), 32.0);
#if FEATURE_20 == 1
  if (i >= 2) specular = vec3(0.0);
#endif
  intensity = c.a;
#endif
}

// The diffuse and the specular light of all slots, summed.
void MtlSlotSums(vec3 world, vec3 n, vec3 eyeDirection, out vec3 light, out vec3 shine) {
  light = vec3(0.0);
  shine = vec3(0.0);
  for (int i = 0; i < MTL_LIGHT_SLOTS; ++i) {
    vec3 d, s;
    float w;
    MtlSlot(i, world, n, eyeDirection, d, s, w);
    light += d;
    shine += s;
  }
}

// Ambient light of a normal from the two context colours.
vec3 MtlAmbient(vec3 n) {
#if IN_colors >= 0
  return pc[IN_colors + 1].rgb + (0.5 * n.y + 0.5) * (pc[IN_colors].rgb - pc[IN_colors + 1].rgb);
#else
  return vec3(0.0);
#endif
}

