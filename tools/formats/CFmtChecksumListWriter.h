// Writes the data-file checksum list: one unused byte, the entry count, then {path, checksum} pairs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFmtChecksumListWriter {
 public:
  static std::string Write(const std::vector<std::pair<std::string, uint32_t>>& entries);
};
