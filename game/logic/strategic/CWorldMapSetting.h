// The lasting state of one tactical map between visits: its area, doors, explosives spots, fixed
// containers with their contents, the item piles lying on the ground and the mines placed there.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/data/CSectorDefinition.h"
#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CItemStack.h"

class CUtlScriptParser;

namespace Logic::BK {

class CConfigDatabase;

struct SDoorState {
  bool known = false;
  bool open = false;
  int32_t lockLevel = -1;  // -1 not locked
  int32_t keyItemId = -1;  // -1 none
  bool operator==(const SDoorState&) const = default;
};

struct SContainerState {
  std::vector<CItemStack> items;
  int32_t state = 0;
  bool known = false;
  bool operator==(const SContainerState&) const = default;
};

struct SPileState {
  CMatVector3 position;
  std::vector<CItemStack> items;
  int32_t state = 0;  // 6 a pile of dropped items
  bool known = false;
};

struct SMineState {
  CMatVector3 position;
  bool known = false;
  int32_t ownerSide = 2;
};

// One combat item of a loaded level as the setting takes it over: kind 1 container, 7 mine, 9 door, 11
// explosives spot; the level fills these from its own objects and what the player's side knows.
struct SLevelCombatItem {
  int32_t kind = 0;
  int32_t levelId = 0;  // the id the level data gave it, 0 none
  bool fixed = false;   // a container the level data placed (not a pile made during play)
  CMatVector3 position;
  int32_t state = 0;
  bool known = false;
  int32_t ownerSide = 2;
  int32_t lockLevel = -1;
  std::vector<CItemStack> stacks;  // in slot order
};

class CWorldMapSetting : public CFileObject {
 public:
  static constexpr int32_t kDroppedPileState = 6;

  CWorldMapSetting() : CFileObject(kTagWorldMapSetting, GetFileObjectVersion(kTagWorldMapSetting)) {}

  // Every count is checked against the bytes left: a cut record answers false.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  SDoorState& FindOrCreateDoor(int32_t id) { return doors[id]; }
  uint8_t& FindOrCreateExplosivesSpot(int32_t id) { return explosivesSpots[id]; }
  SContainerState& FindOrCreateContainer(int32_t id) { return containers[id]; }
  void SetArea(const SSectorRect& rect) { area = rect; }
  // A map settings body: Area, Door and Container lines.
  void ParseMapSettings(CUtlScriptParser& p);
  // Once: the containers' item entries become stacks in their state of new; false when already done.
  bool ExpandContents(const CConfigDatabase& config);
  // Takes over the level's piles, mines, fixed containers, doors and spots.
  void StoreFromLevel(const std::vector<SLevelCombatItem>& items);
  // The nearest dropped pile within 1.0 gets the stack; otherwise a new pile.
  SPileState& AddLyingItem(const CMatVector3& position, const CItemStack& stack);

  bool expanded = false;
  SSectorRect area{0.0f, 0.0f, 1.0f, 1.0f};
  std::map<int32_t, SDoorState> doors;
  std::map<int32_t, uint8_t> explosivesSpots;  // 1: not found in the level when last stored
  std::map<int32_t, SContainerState> containers;
  std::vector<SPileState> piles;
  std::vector<SMineState> mines;
};

}  // namespace Logic::BK
