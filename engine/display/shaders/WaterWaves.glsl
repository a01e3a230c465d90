// The water's four travelling waves: from the wave vectors at base (x, z and time terms in cycles) and the
// amplitudes at base + 4. Answers the height sum H and the surface's slopes (Sx, Sz) = -(dH/dx, dH/dz), so
// that (Sx, 1, Sz) is its normal; the processor's CMtlWaterTemplate::EvaluateSurface computes the same.
vec3 WaterWaveSum(vec2 xz, float t, int base) {
  float h = 0.0, sx = 0.0, sz = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec4 w = vc[base + i];
    float a = vc[base + 4][i];
    float phase = w.x * xz.x + w.z * xz.y + w.w * t;
    float u = phase - floor(phase) - 0.5;
    float halfPhase = phase * 0.5;
    float sign = halfPhase - floor(halfPhase) >= 0.5 ? -1.0 : 1.0;
    float u2 = u * u;
    h += a * sign * (1.0 - 4.86 * u2 + 3.44 * u2 * u2);
    float d = sign * (13.76 * u2 * u - 9.72 * u);
    sx += -a * w.x * d;
    sz += -a * w.z * d;
  }
  return vec3(h, sx, sz);
}

#ifndef IN_grid
#define IN_grid -1
#endif
// The moved world point and the surface coordinate of the grid kind (a vertex index into rows of
// vertices) or of the kind that brings its own positions.
#if IN_grid >= 0
layout(location = 12) in float inGridIndex;
#endif
vec3 WaterLocalPoint(out vec2 surface) {
#if IN_grid >= 0
  vec4 g = vc[IN_grid];
  float column = floor(mod(inGridIndex, g.w));
  float row = floor(inGridIndex / g.w);
  surface = vec2(column * g.x, row * g.z);
  return vec3(column * g.x, 0.0, row * g.z);
#else
  surface = inPosition.xz;
  return inPosition;
#endif
}
