// The light slots: pc[IN_lights + 2i] position and 1 / range^2, then colour; pc[IN_spots + 2i] spot
// direction, then cos(cone / 2), 1 / (inner - outer cosine) and the falloff. The directional light sits
// at a great distance with w 0, so it is never attenuated; a neutral slot is far away and black.
#if LIGHT_SLOTS > 0 && IN_lights >= 0
// Slot i at the point: its attenuation times its spot term, with the direction to the light and its colour.
float SlotLight(int i, vec3 world, out vec3 l, out vec4 c) {
  vec4 p = pc[IN_lights + 2 * i];
  c = pc[IN_lights + 2 * i + 1];
  vec3 d = p.xyz - world;
  float a = clamp(2.0 * max(0.0, 1.0 - dot(d, d) * p.w), 0.0, 1.0);
  l = normalize(d);
  float s = 1.0;
#if IN_spots >= 0 && NO_SPOT == 0
  vec4 sd = pc[IN_spots + 2 * i], sc = pc[IN_spots + 2 * i + 1];
  s = pow(clamp(1.0 - (sc.x - dot(-l, sd.xyz)) * sc.y, 0.0, 1.0), sc.z);
#endif
  return a * s;
}
#endif

vec3 DiffuseLight(vec3 world, vec3 normal) {
  vec3 sum = vec3(0.0);
#if LIGHT_SLOTS > 0 && IN_lights >= 0
  for (int i = 0; i < LIGHT_SLOTS; ++i) {
    vec3 l;
    vec4 c;
    float k = SlotLight(i, world, l, c);
    sum += 2.0 * k * c.rgb * clamp(dot(normal, l), 0.0, 1.0);
  }
#endif
  return sum;
}

vec3 SpecularLight(vec3 world, vec3 normal, vec3 eye, float exponent) {
  vec3 sum = vec3(0.0);
#if LIGHT_SLOTS > 0 && IN_lights >= 0
  vec3 v = normalize(eye - world);
  for (int i = 0; i < LIGHT_SLOTS; ++i) {
    vec4 p = pc[IN_lights + 2 * i], c = pc[IN_lights + 2 * i + 1];
    vec3 d = p.xyz - world;
    float a = clamp(2.0 * max(0.0, 1.0 - dot(d, d) * p.w), 0.0, 1.0);
    vec3 h = normalize(normalize(d) + v);
    sum += a * c.rgb * pow(clamp(dot(normal, h), 0.0, 1.0), exponent);
  }
#endif
  return sum;
}

vec3 AmbientLight(vec3 normal) {
#if IN_colors >= 0
  return mix(pc[IN_colors + 1].rgb, pc[IN_colors].rgb, 0.5 * normal.y + 0.5);
#else
  return vec3(0.0);
#endif
}

// The diffuse and specular sums of the slots split by the light colour's alpha: [0] for alpha below one
// half, [1] for the others (the lights a light map does not hold).
void LightSums(vec3 world, vec3 normal, vec3 eye, float exponent, out vec3 diffuse[2], out vec3 specular[2]) {
  diffuse[0] = diffuse[1] = specular[0] = specular[1] = vec3(0.0);
#if LIGHT_SLOTS > 0 && IN_lights >= 0
  vec3 v = normalize(eye - world);
  for (int i = 0; i < LIGHT_SLOTS; ++i) {
    vec3 l;
    vec4 c;
    float f = SlotLight(i, world, l, c);
    int k = c.a < 0.5 ? 0 : 1;
    diffuse[k] += 2.0 * f * c.rgb * clamp(dot(normal, l), 0.0, 1.0);
    specular[k] += f * c.rgb * pow(clamp(dot(normal, normalize(l + v)), 0.0, 1.0), exponent);
  }
#endif
}
