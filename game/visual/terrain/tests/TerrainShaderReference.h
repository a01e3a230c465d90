// What the terrain's programs compute, on the processor: the bake vertex and pixel programs (layer
// selection, single layer, bake normal, the three decal programs), the dilation corners and the final
// patch vertex and pixel programs. The tests compare the display's results with these.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace terrain_reference {

using V4 = std::array<float, 4>;
using V3 = std::array<float, 3>;

inline V3 Normalize(V3 v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return l > 0.0f ? V3{v[0] / l, v[1] / l, v[2] / l} : v;
}

// The layer shown at a texel: layer k (1..3) replaces those below where twice the layer mask's channel k
// (red, green, blue) exceeds the red of its own mask texture; enabled layers only, blue without layer 0.
inline V4 LayerTexel(const V4 layers[4], const float maskRed[3], const V3& layerMask,
                     const float enabled[4]) {
  V4 out = enabled[0] > 0.5f ? layers[0] : V4{0.0f, 0.0f, 1.0f, 1.0f};
  for (int k = 1; k < 4; ++k)
    if (enabled[k] > 0.5f && 2.0f * layerMask[k - 1] > maskRed[k - 1]) out = layers[k];
  return out;
}

inline V4 BakeColor(const V4 layers[4], const float maskRed[3], const V3& layerMask) {
  const float all[4] = {1, 1, 1, 1};
  V4 c = LayerTexel(layers, maskRed, layerMask, all);
  c[3] = 1.0f;
  return c;
}

inline V4 BakeSingleLayerColor(const V4 layers[4], const float maskRed[3], const V3& layerMask,
                               uint8_t selection) {
  const float enabled[4] = {float(selection & 1), float((selection >> 1) & 1), float((selection >> 2) & 1),
                            float((selection >> 3) & 1)};
  V4 c = LayerTexel(layers, maskRed, layerMask, enabled);
  c[3] = 1.0f;
  return c;
}

// A tangent-space normal texel (x in alpha, y in green) in the frame (normal, tangent, binormal), as the
// page stores it: n x 0.5 + 0.5, alpha 0.
inline V4 BakeNormal(const V4& texel, const V3& normal, const V3& tangent, const V3& binormal) {
  const float x = 2.0f * texel[3] - 1.0f, y = 2.0f * texel[1] - 1.0f;
  const float z = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y));
  const V3 n0 = Normalize(normal), t = Normalize(tangent), b = Normalize(binormal);
  const V3 n = Normalize(
      {x * t[0] + y * b[0] + z * n0[0], x * t[1] + y * b[1] + z * n0[1], x * t[2] + y * b[2] + z * n0[2]});
  return {n[0] * 0.5f + 0.5f, n[1] * 0.5f + 0.5f, n[2] * 0.5f + 0.5f, 0.0f};
}

inline V4 OverlayColor(const V4& texel, float opacity) {
  return {texel[0], texel[1], texel[2], texel[3] * opacity};
}

// A decal's normal in the upward frame (normal (0, 1, 0), tangent (1, 0, 0), binormal (0, 0, -1)).
inline V4 OverlayNormal(const V4& normalTexel, float colourAlpha, float opacity) {
  V4 n = BakeNormal(normalTexel, {0, 1, 0}, {1, 0, 0}, {0, 0, -1});
  n[3] = colourAlpha * opacity;
  return n;
}

// The alpha a direct-light-scale decal writes; threshold: the register (start, 1 / width).
inline float DirectLightScaleAlpha(float green, float alpha, const float threshold[2], float opacity) {
  const float t = std::clamp((alpha - threshold[0]) * threshold[1], 0.0f, 1.0f);
  const float value = alpha < threshold[0] ? 1.0f : 1.0f + t * (green - 1.0f);
  return (1.0f - value) * opacity;
}

// Source blended over target with the source's alpha (blend mode 5).
inline V4 BlendOver(const V4& source, const V4& target) {
  V4 out;
  for (int i = 0; i < 4; ++i) out[i] = source[i] * source[3] + target[i] * (1.0f - source[3]);
  return out;
}

// The 16 corners of a dilation copy (x, y in clip units, then u, v): source and target rectangles
// (x, y, w, h) in page units, h the half texel of the scratch target.
inline void DilationCorners(const float s[4], const float t[4], float h, float out[16][4]) {
  const float sx = s[0], sy = s[1], sx1 = s[0] + s[2], sy1 = s[1] + s[3];
  const float tx = t[0], ty = t[1], tx1 = t[0] + t[2], ty1 = t[1] + t[3];
  const float uE = sx1 - 2 * h, vE = sy1 - 2 * h, uO = sx1 - 3 * h, vO = sy1 - 3 * h;
  const float p[16][4] = {{sx, sy, sx, sy},  {sx1, sy, uE, sy},  {sx, sy1, sx, vE},  {sx1, sy1, uE, vE},
                          {tx, ty, sx, sy},  {sx, ty, sx, sy},   {sx1, ty, uE, sy},  {tx1, ty, uO, sy},
                          {tx1, sy, uO, sy}, {tx1, sy1, uO, vE}, {tx1, ty1, uO, vO}, {sx1, ty1, uE, vO},
                          {sx, ty1, sx, vO}, {tx, ty1, sx, vO},  {tx, sy1, sx, vE},  {tx, sy, sx, sy}};
  for (int i = 0; i < 16; ++i) {
    out[i][0] = (p[i][0] - h) * 2 - 1;
    out[i][1] = 1 - (p[i][1] - h) * 2;
    out[i][2] = p[i][2];
    out[i][3] = p[i][3];
  }
}

// The final vertex program: grid vertex (column, row) of a patch with its height sample (whole steps),
// the grid register (spacing, height range, -spacing, columns + 1) and the world translation.
inline V3 FinalWorldPosition(int column, int row, int sample, const V4& grid, const V3& translation) {
  return {column * grid[0] + translation[0], float(sample) * grid[1] / 32767.0f,
          row * grid[2] + translation[2]};
}

// A mapping register (scale u, scale v, offset u, offset v) applied to the grid position.
inline std::array<float, 2> Mapping(int column, int row, const V4& m) {
  return {column * m[0] + m[2], row * m[1] + m[3]};
}

// The final pixel program without light maps and without lights: albedo x the sky and ground mix by
// the page normal's height.
inline V3 FinalAmbient(const V3& albedo, const V4& normalTexel, const V3& sky, const V3& ground) {
  const V3 n = Normalize({2 * normalTexel[0] - 1, 2 * normalTexel[1] - 1, 2 * normalTexel[2] - 1});
  const float f = n[1] * 0.5f + 0.5f;
  return {albedo[0] * (ground[0] + (sky[0] - ground[0]) * f),
          albedo[1] * (ground[1] + (sky[1] - ground[1]) * f),
          albedo[2] * (ground[2] + (sky[2] - ground[2]) * f)};
}

// With light maps and no lights: the direct light (A, darkened by the page's alpha) caps lights that
// are not there, so only light map B's light remains.
inline V3 FinalLightMapped(const V3& albedo, const V4& lightMapB) {
  return {albedo[0] * lightMapB[0] * lightMapB[3], albedo[1] * lightMapB[1] * lightMapB[3],
          albedo[2] * lightMapB[2] * lightMapB[3]};
}

// With light maps and lights: the direct light (A, darkened by the page's alpha) caps the diffuse light of
// the lights whose colour alpha is below one half (capped); the others' (uncapped) and light map B's light
// are added. No specular.
inline V3 FinalLightMappedLit(const V3& albedo, const V4& lightMapA, const V4& lightMapB, float pageAlpha,
                              const V3& capped, const V3& uncapped) {
  V3 out;
  for (int i = 0; i < 3; ++i) {
    const float direct = lightMapA[i] * lightMapA[3] * (1.0f - pageAlpha);
    out[i] = albedo[i] * (std::min(capped[i], direct) + uncapped[i] + lightMapB[i] * lightMapB[3]);
  }
  return out;
}

}  // namespace terrain_reference
