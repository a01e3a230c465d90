// Writer of a level's water section (versions 1 to 3): the placed water grids with their water-node
// records, and from version 2 on the section's texture as a byte count and an image file.
#pragma once

#include <cstdint>
#include <vector>

struct CFmtWaterInstance {
  uint32_t id = 0;
  uint16_t templateId = 0;
  uint8_t columns = 1;
  uint8_t rows = 1;
  float cellSize = 1.0f;
  uint8_t kind = 5;  // written from version 3 on
  float translation[3] = {0, 0, 0};
  // The node's local box; the grid lies in its plane y = 0.
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};
};

struct CFmtWaterSection {
  uint8_t version = 3;
  std::vector<CFmtWaterInstance> instances;
  std::vector<uint8_t> texture;  // an image file; version 2 and later
};

namespace CFmtWaterSectionWriter {
std::vector<uint8_t> Write(const CFmtWaterSection& section);
}
