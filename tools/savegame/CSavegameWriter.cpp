/*
 * Builds savegame registers, root records and level states as byte vectors, low byte first, with
 * version tests choosing the optional fields. WriteSavegameFile wraps WriteRootRecord, which in
 * turn appends the world and level state bytes it is given without looking into them. The output
 * of WriteLevelState can serve as that level state, and PutLevelStateSoldierHead can start an
 * entry for its soldier lists.
 */
#include "tools/savegame/CSavegameWriter.h"

#include <cstring>

namespace SavegameTool {

namespace {

// Widening a negative value repeats its sign bit, so the low bytes stay right: an int32_t of -1
// gives four bytes of 0xFF.
template <typename T>
void PutSavegameValue(std::vector<uint8_t>& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(uint8_t(uint64_t(value) >> (8 * i)));
}

void PutSavegameTag(std::vector<uint8_t>& out, const char (&tag)[5], uint16_t version) {
  PutSavegameValue(out, (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) |
                            (uint32_t(uint8_t(tag[2])) << 8) | uint32_t(uint8_t(tag[3])));
  PutSavegameValue(out, version);
}

}  // namespace

std::vector<uint8_t> WriteRegister(uint16_t version, uint32_t nextNumber,
                                   const std::vector<SRegisterEntry>& entries) {
  std::vector<uint8_t> out;
  PutSavegameTag(out, "svgm", version);
  PutSavegameValue(out, uint32_t(entries.size()));
  PutSavegameValue(out, nextNumber);
  for (const SRegisterEntry& e : entries) {
    for (uint8_t b : {e.second, e.minute, e.hour, e.weekday}) out.push_back(b);
    PutSavegameValue(out, e.yearDay);
    out.push_back(e.day);
    out.push_back(e.month);
    PutSavegameValue(out, e.year);
    // Two zero bytes bring the date part to 12 bytes; with the eight values after it an entry has
    // 44, and 60 with the four of version 2.
    PutSavegameValue(out, uint16_t(0));
    for (int32_t v : {e.slotKey, e.number, int32_t(e.campaignDay), e.money, e.dailyIncome, e.mercenaries,
                      e.lostMercenaries, e.control})
      PutSavegameValue(out, v);
    if (version >= 2) {
      PutSavegameValue(out, e.contentId);
      for (int32_t v : e.reserved) PutSavegameValue(out, v);
    }
  }
  return out;
}

std::vector<uint8_t> WriteRootRecord(const SRootRecord& r) {
  std::vector<uint8_t> out;
  out.push_back(r.version);
  if (r.version >= 4) {
    PutSavegameValue(out, r.difficulty);
    PutSavegameValue(out, r.presentationOption);
  }
  if (r.version >= 2) out.push_back(r.statsDisabled);
  if (r.version >= 3) PutSavegameValue(out, r.worldMode);
  // From version 5 the flag byte is present even without a pair; the two values follow only when
  // it is 1.
  if (r.version >= 5) {
    out.push_back(r.hasPair ? 1 : 0);
    if (r.hasPair) {
      PutSavegameValue(out, r.contentId);
      PutSavegameValue(out, r.contentGroup);
    }
  }
  PutSavegameValue(out, r.seed);
  out.insert(out.end(), r.world.begin(), r.world.end());
  out.push_back(r.hasLevel ? 1 : 0);
  if (r.hasLevel) {
    // The level information carries its own tag and version, which stays 1 whatever the root
    // record's version is.
    PutSavegameTag(out, "linf", 1);
    PutSavegameValue(out, uint32_t(r.levelRoot.size()));
    out.insert(out.end(), r.levelRoot.begin(), r.levelRoot.end());
    PutSavegameValue(out, uint32_t(r.levelName.size()));
    out.insert(out.end(), r.levelName.begin(), r.levelName.end());
    for (float v : r.levelCentre) {
      uint32_t bits = 0;
      std::memcpy(&bits, &v, sizeof(bits));
      PutSavegameValue(out, bits);
    }
    out.insert(out.end(), r.levelState.begin(), r.levelState.end());
  }
  return out;
}

std::vector<uint8_t> WriteSavegameFile(const SRootRecord& record) {
  std::vector<uint8_t> out{1, 1};
  const std::vector<uint8_t> root = WriteRootRecord(record);
  out.insert(out.end(), root.begin(), root.end());
  return out;
}

// The soldier counts are written as given and not derived from the entry bytes, so a caller must
// keep the two in step or can make them disagree on purpose. The door count does come from the
// vector's size.
std::vector<uint8_t> WriteLevelState(const SLevelStateRecord& r) {
  std::vector<uint8_t> out;
  out.push_back(r.version);
  PutSavegameValue(out, r.localCount);
  out.insert(out.end(), r.localEntries.begin(), r.localEntries.end());
  PutSavegameValue(out, r.aiCount);
  out.insert(out.end(), r.aiEntries.begin(), r.aiEntries.end());
  if (r.version >= 2) PutSavegameValue(out, uint32_t(0));
  if (r.version >= 4) {
    PutSavegameValue(out, uint32_t(r.doors.size()));
    out.insert(out.end(), r.doors.begin(), r.doors.end());
  }
  if (r.version >= 5) out.insert(out.end(), r.knowledge.begin(), r.knowledge.end());
  if (r.version >= 6) PutSavegameValue(out, r.generator);
  return out;
}

// Appends 20 bytes, the id and four floats by their bit patterns; the rest of the entry is left to
// the caller.
void PutLevelStateSoldierHead(std::vector<uint8_t>& out, int32_t characterId, float x, float y, float z,
                              float yaw) {
  PutSavegameValue(out, characterId);
  for (float v : {x, y, z, yaw}) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    PutSavegameValue(out, bits);
  }
}

}  // namespace SavegameTool
