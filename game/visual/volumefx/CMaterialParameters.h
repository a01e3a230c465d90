// The parameter record of a volume material: 13 vectors, 10 scalars, 6 integers and 4 texture names by
// index, copied into every material and template.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector3.h"

namespace Visual::VolumeFX {

struct CMaterialParameters {
  static constexpr uint32_t kVectors = 13;
  static constexpr uint32_t kScalars = 10;
  static constexpr uint32_t kIntegers = 6;
  static constexpr uint32_t kTextures = 4;

  CMatVector3 vectors[kVectors];
  float scalars[kScalars] = {};
  int32_t integers[kIntegers] = {};
  std::string textures[kTextures];

  void Clear() { *this = CMaterialParameters(); }
};

}  // namespace Visual::VolumeFX
