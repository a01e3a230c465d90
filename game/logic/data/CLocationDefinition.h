// The static definition of one location as a "Location" block of the locations text gives it. The header
// fields are taken here; the body keeps its text until the location rules read it.
#pragma once

#include <cstdint>
#include <string>

namespace Logic::BK {

struct CLocationDefinition {
  std::string name;
  int32_t id = 0;
  int32_t sectorId = 0;
  std::string body;  // the block body, comments removed
};

}  // namespace Logic::BK
