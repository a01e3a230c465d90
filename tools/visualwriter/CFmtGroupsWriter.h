// Writer of a level's groups (the visual section's last part): named lists of entity and terrain patch
// ids, with three further id lists and a value per group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CFmtGroup {
  uint32_t value = 0;
  std::string name;
  std::vector<uint32_t> entityIds;
  std::vector<uint32_t> patchIds;
  std::vector<uint32_t> lists[3];  // the fourth is written from version 2, the fifth from version 3
};

struct CFmtGroups {
  uint32_t version = 3;
  std::vector<CFmtGroup> groups;
};

namespace CFmtGroupsWriter {
std::vector<uint8_t> Write(const CFmtGroups& groups);
}
