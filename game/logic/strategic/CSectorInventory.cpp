/*
 * Gathers the item stacks within a character's reach into one numbered list and carries changes
 * back to where the stacks lie. Init binds the object to a running level or to a map sector's
 * setting, never both, and Refresh numbers the stacks that pass kindMask. A take moves an entry
 * from the slots to a pending queue while the source keeps its stack. Putting an equal stack back
 * cancels that take; putting another stack first removes the oldest pending one from its source.
 */
#include "game/logic/strategic/CSectorInventory.h"

#include <algorithm>
#include <vector>

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldMapSetting.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Logic::BK {

namespace {

// The deliveries' container as a keyed store: the stacks move in, and the list takes the result back.
void CollectDeliveries(CWorldFinances& finances, SContainerState& state, const CConfigDatabase* database) {
  // The running key gives each stack a slot of its own. The list is rebuilt from the slots
  // afterwards without empty stacks, so its order follows the container.
  CContainer container(1, database);
  int32_t key = 0;
  for (const CItemStack& stack : state.items) container.SetSlot(key++, stack);
  finances.TakeDeliveredGoods(container);
  state.items.clear();
  for (const auto& [slot, stack] : container.GetSlots()) {
    if (!stack.IsEmpty()) state.items.push_back(stack);
  }
}

}  // namespace

void CSectorInventory::Init(const CWorldCharacter& character, CSystem& root) {
  CSystemLevelInstance* instance = root.GetLevelInstance();
  Init(character, root.GetWorld(), instance ? &instance->GetCombat() : nullptr);
}

void CSectorInventory::Init(const CWorldCharacter& character, CWorld* world, CCombat* level) {
  // Cleared first, so a second Init can't keep an earlier level or setting; a character found
  // nowhere ends up with neither and unusable.
  m_level = nullptr;
  m_setting = nullptr;
  m_usable = false;
  const CWorldObjectPlayer* mercenary = world ? world->GetTroops().FindPlayerObject(character.name) : nullptr;
  if (level) {
    if (const CPlayer* soldier = level->GetPlayerByName(character.name)) {
      m_level = level;
      m_position = soldier->GetPosition();
    } else if (mercenary && level->GetSector() && level->GetSector()->GetLocation() != -1) {
      // A mercenary on the map inside the running level's sector reaches what lies in the level.
      const SSectorEntry* here =
          world->GetWorldMap().FindSectorAt(mercenary->position.x, mercenary->position.y);
      if (here && here->id == level->GetSector()->GetLocation()) {
        m_level = level;
        m_position = level->GetSector()->MapToLevel(mercenary->position);
      }
    }
  }
  int32_t sectorId = -1;
  if (!m_level && world) {
    if (mercenary) {
      if (const SSectorEntry* sector =
              world->GetWorldMap().FindSectorAt(mercenary->position.x, mercenary->position.y)) {
        sectorId = sector->id;
        m_setting = world->GetWorldMap().GetSectorSetting(sectorId);
        // The map's y becomes z at height 0: (120, 45) turns into (120, 0, 45).
        m_position = CMatVector3(mercenary->position.x, 0.0f, mercenary->position.y);
      }
    }
  }
  if (m_level) {
    m_usable = m_level->IsPeaceful();
  } else if (m_setting) {
    m_usable = true;
    for (const CWorldObjectLocation* location :
         world->GetWorldMap().GetLocations().GetLocationsInSector(sectorId)) {
      // One location of a side other than 0, 1 or 5 is enough; a sector without locations stays
      // usable.
      if (location->side != 0 && location->side != 1 && location->side != 5) m_usable = false;
    }
    auto delivery = m_setting->containers.find(kDeliveryContainerId);
    if (delivery != m_setting->containers.end()) {
      // Runs before Refresh so that goods added now get slots at once. A setting without this
      // container is left alone.
      CollectDeliveries(world->GetFinances(), delivery->second, m_database);
    }
  }
  Refresh();
}

bool CSectorInventory::IsShown(const CItemStack& stack) const {
  if (stack.IsEmpty()) return false;
  const CItemDescription* description = m_database ? m_database->FindItemDescription(stack.id) : nullptr;
  if (!description) return false;
  const int32_t kind = description->GetKind();
  // Kind 4 tests the bit of value 16. Kinds outside 0..30 are refused before the shift, as a
  // negative shift is undefined and bit 31 is the sign bit. A mask of 0 hides everything.
  return kind >= 0 && kind < 31 && (kindMask & (1 << kind)) != 0;
}

void CSectorInventory::Refresh() {
  m_slots.clear();
  // Numbers run from 0 without gaps and hidden stacks use none up, so a slot number held from
  // before may name another stack afterwards.
  int32_t next = 0;
  if (m_level) {
    std::vector<CCombatItem*> items;
    m_level->GetCombatItemsOfKind(items, ITEMKIND_CONTAINER);
    for (CCombatItem* item : items) {
      auto* container = static_cast<CCombatItemContainer*>(item);
      for (const auto& [key, stack] : container->GetContainer().GetSlots()) {
        if (IsShown(stack)) m_slots[next++] = {stack, SOURCE_LEVEL_CONTAINER, container->GetId()};
      }
    }
  }
  if (m_setting) {
    for (const auto& [id, container] : m_setting->containers) {
      for (const CItemStack& stack : container.items) {
        if (IsShown(stack)) m_slots[next++] = {stack, SOURCE_SETTING_CONTAINER, id};
      }
    }
    for (size_t pile = 0; pile < m_setting->piles.size(); ++pile) {
      for (const CItemStack& stack : m_setting->piles[pile].items) {
        if (IsShown(stack)) m_slots[next++] = {stack, SOURCE_LYING, int32_t(pile)};
      }
    }
  }
}

const CItemStack* CSectorInventory::GetStack(int32_t slot) const {
  auto it = m_slots.find(slot);
  return it == m_slots.end() ? nullptr : &it->second.stack;
}

bool CSectorInventory::TakeStack(CItemStack& out, int32_t slot) {
  auto it = m_slots.find(slot);
  if (it == m_slots.end()) return false;
  out = it->second.stack;
  m_pending.push_back(it->second);
  m_slots.erase(it);
  return true;
}

void CSectorInventory::PutStack(int32_t slot, const CItemStack& stack) {
  // Stacks are matched by value, so the oldest equal take is cancelled and its entry returns with
  // its source intact. Taking from slot 2 and putting back in slot 5 changes only the numbering.
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    if (it->stack != stack) continue;
    m_slots[slot] = *it;
    m_pending.erase(it);
    return;
  }
  // A swap ends here: with A taken and B put down, A now leaves its source. Committing may erase
  // piles, so it comes before the index for B is worked out.
  CommitFirstPending();
  if (m_level) {
    if (CCombatItemContainer* container = m_level->DropItemsAt(m_position, true, true, {stack})) {
      m_slots[slot] = {stack, SOURCE_LEVEL_CONTAINER, container->GetId()};
    }
  } else if (m_setting) {
    const SPileState& pile = m_setting->AddLyingItem(m_position, stack);
    // The reference points into piles, so its distance from the first element is the index.
    m_slots[slot] = {stack, SOURCE_LYING, int32_t(&pile - m_setting->piles.data())};
  }
}

void CSectorInventory::CommitFirstPending() {
  if (m_pending.empty()) return;
  // Copied before the pop destroys the list element, and popped before Apply, which may renumber
  // the entries still queued.
  const SEntry change = m_pending.front();
  m_pending.pop_front();
  Apply(change);
}

void CSectorInventory::Apply(const SEntry& change) {
  switch (change.source) {
    case SOURCE_LEVEL_CONTAINER: {
      CCombatItem* item = m_level ? m_level->GetCombatItem(change.object) : nullptr;
      if (!item || item->GetKind() != ITEMKIND_CONTAINER) return;  // gone from the level meanwhile
      CContainer& container = static_cast<CCombatItemContainer*>(item)->GetContainer();
      for (const auto& [key, stack] : container.GetSlots()) {
        if (stack == change.stack) {
          // Returns right after the removal, so the loop never steps on from a slot that is gone
          // and just one of several equal stacks goes.
          container.RemoveSlot(key);
          return;
        }
      }
      return;
    }
    case SOURCE_SETTING_CONTAINER: {
      if (!m_setting) return;
      auto it = m_setting->containers.find(change.object);
      if (it == m_setting->containers.end()) return;
      auto& items = it->second.items;
      auto found = std::find(items.begin(), items.end(), change.stack);
      if (found != items.end()) items.erase(found);
      return;
    }
    case SOURCE_LYING: {
      // An entry whose pile was dropped holds -1 and ends here without effect.
      if (!m_setting || change.object < 0 || size_t(change.object) >= m_setting->piles.size()) return;
      auto& items = m_setting->piles[size_t(change.object)].items;
      auto found = std::find(items.begin(), items.end(), change.stack);
      if (found != items.end()) items.erase(found);
      if (!items.empty()) return;
      // Going from the back keeps the indices still to be visited valid after an erase. Other
      // piles found empty go too, each with its own renumbering.
      for (int32_t pile = int32_t(m_setting->piles.size()) - 1; pile >= 0; --pile) {
        if (!m_setting->piles[size_t(pile)].items.empty()) continue;
        m_setting->piles.erase(m_setting->piles.begin() + pile);
        RenumberPiles(pile);
      }
      return;
    }
    default:
      return;
  }
}

void CSectorInventory::RenumberPiles(int32_t removed) {
  const auto follow = [removed](SEntry& entry) {
    if (entry.source != SOURCE_LYING) return;
    if (entry.object == removed) {
      entry.object = -1;
    } else if (entry.object > removed) {
      --entry.object;
    }
  };
  for (auto& [slot, entry] : m_slots) follow(entry);
  for (SEntry& entry : m_pending) follow(entry);
}

int32_t CSectorInventory::FindSlotOfStack(const CItemStack& stack) const {
  for (const auto& [slot, entry] : m_slots) {
    if (entry.stack == stack) return slot;
  }
  return -1;
}

// The result 0 stands for an empty list as well as for slot 0 alone.
int32_t CSectorInventory::GetHighestSlot() const { return m_slots.empty() ? 0 : m_slots.rbegin()->first; }

}  // namespace Logic::BK
