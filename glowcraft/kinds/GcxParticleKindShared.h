// What the particle kinds share: unused register-map slots, the shape bits of the vertex masks, and the
// transposed 3x4 rows the vertex programs read.
#pragma once

#include <algorithm>
#include <cstdint>

#include "glowcraft/math/CMatMatrix34.h"
#include "glowcraft/math/CMatVector4.h"
#include "glowcraft/shaders/CGcxGeneratedShader.h"

namespace glowcraft {

// A register map slot no variant input stands behind: never bound.
inline bool IsUnusedRegisterSlot(int32_t slot) { return slot == 255 || slot < 0; }

// Billboard, splint, spark and plate; a shape without a variant draws as a billboard.
inline uint32_t ShapeMaskBits(int32_t shape) {
  static constexpr uint32_t kBits[4] = {0x8, 0x18, 0x38, 0x78};
  return kBits[std::clamp(shape, 0, 3)];
}

// Register r = (R0r, R1r, R2r, Tr).
inline void PutTransposedRows(CMatVector4 out[3], const CMatMatrix34& m) {
  for (int r = 0; r < 3; ++r) out[r] = {m.r.m[0][r], m.r.m[1][r], m.r.m[2][r], m.t[r]};
}

// The register map of the variant a family returned last, or the unused one.
template <typename Map>
const Map& CurrentRegisterMap(const CGcxGeneratedShader* family) {
  const int32_t* words = family && family->currentRegisterMap ? family->currentRegisterMap
                                                               : CGcxGeneratedShader::UnusedRegisterMap();
  return *reinterpret_cast<const Map*>(words);
}

}  // namespace glowcraft
