// Fixture writer for the brain info record ('brnf') in each of its stored versions, with its tagged command
// records ('pcmd'), so tests and fuzz seeds can build old, current and damaged records byte by byte.
#pragma once

#include <cstdint>
#include <vector>

namespace SavegameTool {

// One command as its record stores it; the tag and version can be changed to build a wrong record.
struct SBrainCommand {
  char tag[5] = {'p', 'c', 'm', 'd', 0};
  uint16_t version = 1;
  uint32_t id = 0;
  uint8_t type = 32;
  float points[9] = {};
  uint32_t first = 0, second = 0, third = 0, fourth = 0;
  uint8_t flags[2] = {0, 0};
  uint32_t value0 = 0, value1 = 0;
};

// The record's fields; version 1 has neither alert level nor plan level, version 2 no alert level.
struct SBrainInfoRecord {
  uint16_t version = 3;
  uint32_t waypointIndex = 0;
  uint32_t alertLevel = 1;
  uint32_t planLevel = 1;
  uint32_t behaviour = 26;
  uint32_t priority = 0;
  std::vector<SBrainCommand> commands;
  // When set, this count is stored in place of the number of commands.
  bool overrideCount = false;
  uint32_t count = 0;
};

// The tagged record: 'brnf', the version, then the body of that version.
std::vector<uint8_t> WriteBrainInfo(const SBrainInfoRecord& record);
// A command's tagged record alone.
std::vector<uint8_t> WriteBrainCommand(const SBrainCommand& command);

}  // namespace SavegameTool
