// Writer of a level's coarse height grid (the visual section's first part).
#pragma once

#include <cstdint>
#include <vector>

struct CFmtHeightfield {
  uint32_t columns = 0;
  uint32_t rows = 0;
  float origin[2] = {0, 0};    // world x, z of sample (0, 0)
  float extent[2] = {0, 0};    // world size along x, z
  std::vector<float> heights;  // row by row; its size is written as the sample count
};

namespace CFmtHeightfieldWriter {
std::vector<uint8_t> Write(const CFmtHeightfield& field);
}
