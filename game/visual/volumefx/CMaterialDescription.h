// What a volume material tells an editor about itself: its name, type code and the names and kinds of
// its editable parameters by index.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Visual::VolumeFX {

struct CMaterialDescription {
  // Vector kinds.
  static constexpr int kVector3 = 0;
  static constexpr int kVector2 = 1;  // the third component is not used
  static constexpr int kColor = 2;

  struct Vector {
    std::string name;
    int kind = kVector3;
  };

  std::string name;
  uint16_t typeCode = 0;
  std::map<uint32_t, Vector> vectors;
  std::map<uint32_t, std::string> scalars;
  std::map<uint32_t, std::string> integers;
  std::map<uint32_t, std::string> textures;
};

}  // namespace Visual::VolumeFX
