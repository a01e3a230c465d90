/*
 * Builds a brain info record as a byte vector, low byte first whatever the host's byte order.
 * WriteBrainInfo puts the tag, the version and the fields that version has, then appends the
 * output of WriteBrainCommand for each command. Values are not checked, so wrong tags, versions
 * and counts go out as given.
 */
#include "tools/savegame/CBrainInfoWriter.h"

#include <cstring>

namespace SavegameTool {

namespace {

template <typename T>
void PutBrainValue(std::vector<uint8_t>& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(uint8_t(uint64_t(value) >> (8 * i)));
}

void PutBrainFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  PutBrainValue(out, bits);
}

// The first letter takes the highest byte, and the value is then stored low byte first, so "brnf"
// appears in the output as "fnrb".
void PutBrainTag(std::vector<uint8_t>& out, const char* tag, uint16_t version) {
  PutBrainValue(out, (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) |
                         (uint32_t(uint8_t(tag[2])) << 8) | uint32_t(uint8_t(tag[3])));
  PutBrainValue(out, version);
}

}  // namespace

// A command takes 73 bytes whatever its version says.
std::vector<uint8_t> WriteBrainCommand(const SBrainCommand& c) {
  std::vector<uint8_t> out;
  PutBrainTag(out, c.tag, c.version);
  PutBrainValue(out, c.id);
  out.push_back(c.type);
  for (float p : c.points) PutBrainFloat(out, p);
  for (uint32_t v : {c.first, c.second, c.third, c.fourth}) PutBrainValue(out, v);
  out.push_back(c.flags[0]);
  out.push_back(c.flags[1]);
  PutBrainValue(out, c.value0);
  PutBrainValue(out, c.value1);
  return out;
}

std::vector<uint8_t> WriteBrainInfo(const SBrainInfoRecord& r) {
  std::vector<uint8_t> out;
  PutBrainTag(out, "brnf", r.version);
  PutBrainValue(out, r.waypointIndex);
  if (r.version >= 3) PutBrainValue(out, r.alertLevel);
  if (r.version >= 2) PutBrainValue(out, r.planLevel);
  PutBrainValue(out, r.behaviour);
  PutBrainValue(out, r.priority);
  // An overriding count changes this number alone; the commands that follow are still all written.
  PutBrainValue(out, r.overrideCount ? r.count : uint32_t(r.commands.size()));
  for (const SBrainCommand& c : r.commands) {
    const std::vector<uint8_t> bytes = WriteBrainCommand(c);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace SavegameTool
