/*
 * Holds what lasts of one tactical map between visits: doors, containers, explosives spots, loose
 * piles and mines. The contents start as configuration text or records, are turned once into real
 * item stacks by ExpandContents, and are written back from the played level by StoreFromLevel.
 * Save and Load carry that state through a savegame with the same field order on both sides. The
 * expanded flag ties the steps together: it stops a second expansion and tells CWorldMap which
 * sectors to save.
 */
#include "game/logic/strategic/CWorldMapSetting.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CUtlScriptParser.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"

namespace Logic::BK {

namespace {

// ParseMapSettings compares these codes with what FindKeyword returns for the shared sector
// keywords, so the spelling has to agree with that table.
constexpr int32_t kMapSettingArea = MakeKeywordCode("area");
constexpr int32_t kMapSettingDoor = MakeKeywordCode("door");
constexpr int32_t kMapSettingContainer = MakeKeywordCode("cont");

// The least each stored record takes, to check counts against the bytes left.
constexpr uint64_t kDoorBytes = 14;
// Four bytes of id and one of flag. A change to what Save writes must be followed in these sizes,
// since one that is too large would reject valid files.
constexpr uint64_t kSpotBytes = 5;
// Includes the four-byte stack count but no stacks, because a container may be empty; the stacks
// are checked on their own.
constexpr uint64_t kContainerBytes = 13;
constexpr uint64_t kStackBytes = 8;
constexpr uint64_t kPileBytes = 21;
constexpr uint64_t kMineBytes = 17;

// Marks the stream as well as returning false, so that callers further up which look just at the
// stream also see the failure.
bool MapSettingCountFits(CBaseStreamIn& in, uint32_t count, uint64_t bytesEach) {
  if (!in.CanHold(count, bytesEach)) {
    in.MarkFailed();
    return false;
  }
  return true;
}

bool ReadMapSettingStacks(CBaseStreamIn& in, std::vector<CItemStack>& items) {
  uint32_t count = 0;
  in >> count;
  if (!MapSettingCountFits(in, count, kStackBytes)) return false;
  // Resized only after the check above, so a damaged count cannot ask for a huge allocation: 1000
  // stacks need at least 8000 bytes left.
  items.resize(count);
  for (CItemStack& stack : items) ReadItemStack(stack, in);
  return !in.HasFailed();
}

void WriteMapSettingStacks(CBaseStreamOut& out, const std::vector<CItemStack>& items) {
  out << static_cast<uint32_t>(items.size());
  for (const CItemStack& stack : items) WriteItemStack(out, stack);
}

void ReadMapSettingPoint(CBaseStreamIn& in, CMatVector3& v) { in >> v.x >> v.y >> v.z; }
void WriteMapSettingPoint(CBaseStreamOut& out, const CMatVector3& v) { out << v.x << v.y << v.z; }

}  // namespace

void CWorldMapSetting::ParseMapSettings(CUtlScriptParser& p) {
  const CBaseKeyword* keywords = GetSectorBodyKeywords();
  std::string word;
  while (SkipToNextEntry(p)) {
    const size_t before = p.GetPosition();
    if (!p.ReadIdentifier(word) || word.empty()) break;
    const int32_t keyword = FindKeyword(keywords, word);
    if (keyword == kMapSettingArea) {
      float v[4] = {0, 0, 0, 0};
      for (float& f : v) p.ReadFloat(f);
      // The text gives a corner and a size, the rectangle keeps two corners: 10 20 100 50 becomes
      // 10, 20, 110, 70.
      area = {v[0], v[1], v[0] + v[2], v[1] + v[3]};
    } else if (keyword == kMapSettingContainer) {
      int32_t id = 0;
      p.ReadInt(id);
      SContainerState& container = FindOrCreateContainer(id);
      if (p.OpenBracket(false)) ReadSectorItemList(p, container.items);
    } else if (keyword == kMapSettingDoor) {
      int32_t id = 0;
      p.ReadInt(id);
      SDoorState& door = FindOrCreateDoor(id);
      // Lock and key are reset before the body is read, so values the text omits end up as -1 and
      // not as those of an earlier entry for the same door.
      door.lockLevel = -1;
      door.keyItemId = -1;
      if (p.OpenBracket(false)) {
        ReadSectorDoorBody(p, door.open, door.lockLevel, door.keyItemId);
      }
    }
    // Stops when a round has consumed nothing; otherwise the loop would meet the same text
    // forever.
    if (p.GetPosition() == before) break;
  }
}

// Returns true just for the call that did the work. Running it again would give used weapons and
// items their initial condition and charges back, which is why the flag guards it.
bool CWorldMapSetting::ExpandContents(const CConfigDatabase& config) {
  if (expanded) return false;
  for (auto& [id, container] : containers) {
    std::vector<CItemStack> expandedItems;
    for (const CItemStack& entry : container.items) {
      const CItemDescription* d = config.FindItemDescription(entry.id);
      // Entries whose item the configuration does not know are dropped from the container.
      if (!d) continue;
      CItemStack stack{entry.id, 1, 0, 0};
      switch (d->GetKind()) {
        case ITEM_KIND_WEAPON:
          // Clamped before the cast because the stack holds 16 bits; a larger quality would
          // otherwise change its value.
          stack.condition = static_cast<int16_t>(std::clamp(d->GetWeapon().quality, 0, 32767));
          break;
        case ITEM_KIND_CLOTHING:
          stack.condition = 100;
          break;
        case ITEM_KIND_ITEM:
          stack.charges = static_cast<int16_t>(std::clamp(d->GetItem().charges, 0, 32767));
          break;
        default:
          break;
      }
      // A stack size below 1 would never finish the split: such a description stacks one piece.
      const int32_t size = std::max<int32_t>(d->GetStackSize(), 1);
      // Splits the total into full stacks and a rest: 70 pieces at stack size 30 become 30, 30 and
      // 10. A count of zero or less yields no stack.
      for (int32_t left = entry.count; left > 0;) {
        stack.count = static_cast<int16_t>(std::min(size, left));
        expandedItems.push_back(stack);
        left -= stack.count;
      }
    }
    container.items = std::move(expandedItems);
  }
  expanded = true;
  return true;
}

// Piles and mines are replaced by what the level holds, while containers and doors are updated by
// id and keep their state if the level does not list them. ExpandContents must have run before: it
// would rebuild the stored stacks, and CWorldMap::Save passes over settings that are not expanded.
void CWorldMapSetting::StoreFromLevel(const std::vector<SLevelCombatItem>& items) {
  piles.clear();
  mines.clear();
  // All spots start at 1 and those still found in the level go back to 0 below, so 1 remains for
  // the ones that are gone.
  for (auto& [id, flag] : explosivesSpots) flag = 1;
  for (const SLevelCombatItem& item : items) {
    switch (item.kind) {
      case 1:
        // A fixed container is recognised again by its level id; a loose one has just its position
        // and becomes a pile.
        if (item.fixed) {
          SContainerState& container = containers[item.levelId];
          container.state = item.state;
          container.known = item.known;
          container.items = item.stacks;
        } else {
          piles.push_back({item.position, item.stacks, item.state, item.known});
        }
        break;
      case 7:
        mines.push_back({item.position, item.known, item.ownerSide});
        break;
      case 9:
        // Doors without an id are skipped, as they would all overwrite the one entry under 0.
        if (item.levelId != 0) {
          SDoorState& door = doors[item.levelId];
          door.known = item.known;
          door.open = item.state == 1;
          // The key item is not taken from the level, so the door keeps the one it had.
          door.lockLevel = item.lockLevel;
        }
        break;
      case 11:
        explosivesSpots[item.levelId] = 0;
        break;
      default:
        break;
    }
  }
}

// Joins the nearest dropped pile if it is at most 1 away, otherwise starts a new one at the
// position. With piles at 0.4 and 0.9 the stack goes to the first; with the nearest at 1.2 a new
// pile appears. Piles in another state are passed over.
SPileState& CWorldMapSetting::AddLyingItem(const CMatVector3& position, const CItemStack& stack) {
  SPileState* nearest = nullptr;
  float best = 0.0f;
  for (SPileState& pile : piles) {
    if (pile.state != kDroppedPileState) continue;
    const float dx = pile.position.x - position.x, dy = pile.position.y - position.y,
                dz = pile.position.z - position.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!nearest || d < best) {
      nearest = &pile;
      best = d;
    }
  }
  if (nearest && best <= 1.0f) {
    // Added as a stack of its own; counts of equal items are not merged.
    nearest->items.push_back(stack);
    return *nearest;
  }
  piles.push_back({position, {stack}, kDroppedPileState, true});
  return piles.back();
}

// The expanded flag is not written. Load sets it instead, which fits because CWorldMap saves
// expanded settings only.
bool CWorldMapSetting::Save(CBaseStreamOut& out) {
  out << area.x0 << area.y0 << area.x1 << area.y1;
  out << static_cast<uint32_t>(doors.size());
  for (const auto& [id, d] : doors) out << id << d.known << d.open << d.lockLevel << d.keyItemId;
  out << static_cast<uint32_t>(explosivesSpots.size());
  for (const auto& [id, flag] : explosivesSpots) out << id << flag;
  out << static_cast<uint32_t>(containers.size());
  for (const auto& [id, c] : containers) {
    out << id << c.state << c.known;
    WriteMapSettingStacks(out, c.items);
  }
  out << static_cast<uint32_t>(piles.size());
  for (const SPileState& pile : piles) {
    out << pile.state << pile.known;
    WriteMapSettingPoint(out, pile.position);
    WriteMapSettingStacks(out, pile.items);
  }
  out << static_cast<uint32_t>(mines.size());
  for (const SMineState& mine : mines) {
    WriteMapSettingPoint(out, mine.position);
    out << mine.ownerSide << mine.known;
  }
  return true;
}

bool CWorldMapSetting::Load(CBaseStreamIn& in, uint16_t) {
  // Everything is emptied first, so that contents from the configuration do not mix with the saved
  // ones. If loading fails halfway the setting stays partly filled.
  doors.clear();
  explosivesSpots.clear();
  containers.clear();
  piles.clear();
  mines.clear();
  // Saved stacks already carry their condition and charges, so they must not be expanded again.
  expanded = true;
  in >> area.x0 >> area.y0 >> area.x1 >> area.y1;
  uint32_t count = 0;
  in >> count;
  if (!MapSettingCountFits(in, count, kDoorBytes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    SDoorState d;
    in >> id >> d.known >> d.open >> d.lockLevel >> d.keyItemId;
    doors[id] = d;
  }
  // Cleared before each reuse, so that the number of the previous list cannot serve as this one's
  // if the read fails.
  count = 0;
  in >> count;
  if (!MapSettingCountFits(in, count, kSpotBytes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    uint8_t flag = 0;
    in >> id >> flag;
    explosivesSpots[id] = flag;
  }
  count = 0;
  in >> count;
  if (!MapSettingCountFits(in, count, kContainerBytes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    SContainerState c;
    in >> id >> c.state >> c.known;
    // The stacks follow their container directly; leaving at once on failure avoids reading the
    // next record from the wrong place.
    if (!ReadMapSettingStacks(in, c.items)) return false;
    containers[id] = std::move(c);
  }
  count = 0;
  in >> count;
  if (!MapSettingCountFits(in, count, kPileBytes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    SPileState pile;
    in >> pile.state >> pile.known;
    ReadMapSettingPoint(in, pile.position);
    if (!ReadMapSettingStacks(in, pile.items)) return false;
    piles.push_back(std::move(pile));
  }
  count = 0;
  in >> count;
  if (!MapSettingCountFits(in, count, kMineBytes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    SMineState mine;
    ReadMapSettingPoint(in, mine.position);
    in >> mine.ownerSide >> mine.known;
    mines.push_back(mine);
  }
  // Single reads are not checked in the loops, so a record cut off inside its last fields shows up
  // here.
  return !in.HasFailed();
}

}  // namespace Logic::BK
