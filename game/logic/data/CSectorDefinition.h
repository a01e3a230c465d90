// One sector of the campaign map as the sectors text defines it: its name, area, doors and containers,
// from which the world map builds its sector entries and map settings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/logic/strategic/CItemStack.h"

class CUtlScriptParser;
struct CBaseKeyword;

namespace Logic::BK {

struct SSectorRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;  // a sector without "Area" has an empty rectangle
};

struct SSectorDoor {
  int32_t id = 0;
  bool open = false;
  int32_t lockLevel = -1;
  int32_t keyItemId = -1;
};

struct SSectorContainer {
  int32_t id = 0;
  std::vector<CItemStack> items;
  int32_t group = -1;
};

struct CSectorDefinition {
  int32_t id = 0;
  std::string name;
  SSectorRect area;
  std::vector<SSectorDoor> doors;
  std::vector<SSectorContainer> containers;
};

using CSectorTable = std::map<int32_t, std::unique_ptr<CSectorDefinition>>;

// The body keywords of a sector, which the map settings files share: codes 'area', 'door' and 'cont'.
const CBaseKeyword* GetSectorBodyKeywords();
// Reads a door's braced values ("{" already read): open, then the lock level (kept only for a closed
// door), then the key item id; values left out keep what the caller gave.
void ReadSectorDoorBody(CUtlScriptParser& p, bool& open, int32_t& lockLevel, int32_t& keyItemId);
// Reads a braced item list ("{" already read): "id [count]" entries separated by commas or line ends.
void ReadSectorItemList(CUtlScriptParser& p, std::vector<CItemStack>& items);
// Reads the body of a "Sector" block (also the body form of the map settings files) into the definition.
void ParseSectorBody(CSectorDefinition& definition, CUtlScriptParser& body);
// Reads a whole sectors text; a later block with the id of an earlier one replaces it.
void ReadSectorTable(CSectorTable& table, const std::string& text);

}  // namespace Logic::BK
