// Fixture writers for the savegame register ("register.dat") and the savegame file's root record, in
// every stored version, so tests can build old, newer and damaged files byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SavegameTool {

// One register entry as stored; the last four values exist only from the second version on.
struct SRegisterEntry {
  uint8_t second = 0, minute = 0, hour = 0, weekday = 0;
  uint16_t yearDay = 0;
  uint8_t day = 1, month = 1;
  uint16_t year = 2000;
  int32_t slotKey = 0;
  int32_t number = 0;
  uint32_t campaignDay = 0;
  int32_t money = 0, dailyIncome = 0, mercenaries = 0, lostMercenaries = 0, control = 0;
  int32_t contentId = -1;
  int32_t reserved[3] = {-1, -1, -1};
};

// A whole "register.dat": tag, version, count, next number, then 44 (version 1) or 60 bytes per entry.
std::vector<uint8_t> WriteRegister(uint16_t version, uint32_t nextNumber,
                                   const std::vector<SRegisterEntry>& entries);

// The root record's fields; each version writes only the fields it has.
struct SRootRecord {
  uint8_t version = 5;
  int32_t difficulty = 0;
  int32_t presentationOption = 0;
  uint8_t statsDisabled = 0;
  int32_t worldMode = 0;
  bool hasPair = false;
  int32_t contentId = 0, contentGroup = 0;
  uint32_t seed = 0;
  std::vector<uint8_t> world;  // the world's tagged object, as the world writes it
  bool hasLevel = false;
  std::string levelRoot;  // the level information's tagged object: data root, name, centre
  std::string levelName;
  float levelCentre[3] = {0, 0, 0};
  std::vector<uint8_t> levelState;  // appended after the level information as given
};

std::vector<uint8_t> WriteRootRecord(const SRootRecord& record);

// A level state record; the soldier entries are given as stored, each version writes only its parts.
struct SLevelStateRecord {
  uint8_t version = 1;
  uint32_t localCount = 0;
  std::vector<uint8_t> localEntries;
  uint32_t aiCount = 0;
  std::vector<uint8_t> aiEntries;
  std::vector<uint8_t> doors;      // one byte per door (version 4 and later)
  std::vector<uint8_t> knowledge;  // the player side's tagged knowledge object (version 5 and later)
  uint32_t generator = 1;          // the rules' C runtime generator state (version 6 and later)
};

// Version 2 and later store no vehicles here.
std::vector<uint8_t> WriteLevelState(const SLevelStateRecord& record);
// The head of a soldier entry: character id, position and yaw.
void PutLevelStateSoldierHead(std::vector<uint8_t>& out, int32_t characterId, float x, float y, float z,
                              float yaw);
// A savegame file: the file byte 1, the visual layer's byte 1, then the root record.
std::vector<uint8_t> WriteSavegameFile(const SRootRecord& record);

}  // namespace SavegameTool
