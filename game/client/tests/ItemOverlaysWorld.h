// The item overlays' tests' world: the sample's equipment, characters and trader read as the game reads
// them, two hired mercenaries in one squad, a parent window that hears the overlays' sounds, and a count
// of every item and all the money a set of holders keeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "engine/ui/CUIWindow.h"
#include "game/game/CEquipmentBase.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/data/ConfigFiles.h"
#include "game/logic/strategic/CContainer.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/tests/CRecordingNetwork.h"

namespace ItemOverlaysTesting {

// The sample's items the tests move.
enum : int16_t {
  kOverlayPistol = 201,
  kOverlayRifle = 202,
  kOverlayKnife = 7,
  kOverlayPistolRounds = 301,
  kOverlayRifleRounds = 302,
  kOverlayMedikit = 401,
  kOverlayGrenade = 403,
  kOverlayCap = 501,
  kOverlayVest = 502,
  kOverlayFood = 701,
  kOverlayCoins = 801,
};

// Hears the sounds of the windows under it.
class CSoundEar : public CUIWindow {
 public:
  CSoundEar() : CUIWindow(0, 0, 1280, 720, 0) {}
  void PlaySound(int32_t sound) override { sounds.push_back(sound); }
  std::vector<int32_t> sounds;
};

// Pieces by item id; ammunition by its caliber (key 10000 + caliber), wherever its rounds are: in a box or
// loaded in a weapon that is not in the hand.
using CItemCount = std::map<int32_t, int64_t>;

inline void CountStack(CItemCount& out, const Logic::BK::CConfigDatabase& db, const Logic::BK::CItemStack& s,
                       bool inHand) {
  if (s.IsEmpty()) return;
  const Logic::BK::CItemDescription* d = db.FindItemDescription(s.id);
  if (d != nullptr && d->GetKind() == Logic::BK::ITEM_KIND_AMMUNITION) {
    out[10000 + d->GetAmmunition().caliber] += s.count;
    return;
  }
  out[s.id] += s.count;
  if (d != nullptr && d->GetKind() == Logic::BK::ITEM_KIND_WEAPON && !inHand && s.charges > 0)
    out[10000 + d->GetWeapon().caliber] += s.charges;
}

inline void CountInventory(CItemCount& out, const Logic::BK::CConfigDatabase& db,
                           const Logic::BK::CWorldCharacterInventory& inventory) {
  for (int32_t slot = 0; slot < Logic::BK::CWorldCharacterInventory::kSlotCount; ++slot)
    CountStack(out, db, inventory.GetSlotStack(slot, 0), slot == Logic::BK::SLOT_WEAPON);
  for (int32_t place = 0; place < Logic::BK::CWorldCharacterInventory::kPlaceCount; ++place)
    CountStack(out, db, inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, place), false);
}

inline void CountContainer(CItemCount& out, const Logic::BK::CConfigDatabase& db,
                           const Logic::BK::CContainer& container) {
  for (const auto& [key, stack] : container.GetSlots()) CountStack(out, db, stack, false);
}

// Money items turn into money: their pieces count as money, not as items.
inline int64_t TakeMoneyItems(CItemCount& count, const Logic::BK::CConfigDatabase& db) {
  int64_t money = 0;
  for (auto it = count.begin(); it != count.end();) {
    const Logic::BK::CItemDescription* d = it->first < 10000 ? db.FindItemDescription(it->first) : nullptr;
    if (d != nullptr && d->GetKind() == Logic::BK::ITEM_KIND_COLLECTIBLE &&
        d->GetCollectible().convertToMoney) {
      money += it->second;
      it = count.erase(it);
    } else {
      it = it->second == 0 ? count.erase(it) : std::next(it);
    }
  }
  return money;
}

class CItemOverlaysWorld {
 public:
  CItemOverlaysWorld() {
    const char* root = std::getenv("EF_SOURCE_DIR");
    base = std::string(root ? root : ".") + "/sample/";
    database = std::make_unique<Logic::BK::CConfigDatabase>(base + "configs\\");
    equipment = std::make_unique<Game::BK::CEquipmentSet>(base, database.get());
    const std::string folder = database->GetFolder() + "main_";
    database->LoadQuests(Logic::BK::ReadConfigText(folder + "quests.txt"));
    database->LoadSectors(Logic::BK::ReadConfigText(folder + "sectors.txt"));
    database->LoadLocations(Logic::BK::ReadConfigText(folder + "locations.txt"));
    database->LoadCharacters(Logic::BK::ReadConfigText(folder + "characters.txt"));
    world = std::make_unique<Logic::BK::CWorld>(0, options, *database, nullptr, random, network, nullptr);
    ansel = world->FindCharacter("Ansel Brook");
    corra = world->FindCharacter("Corra Fenn");
    int32_t squad = 0;
    if (ansel != nullptr) world->HireCharacter(*ansel, squad);
    squad = 0;
    if (corra != nullptr) world->HireCharacter(*corra, squad);
    tamsin = world->CreateCharacter("Tamsin Oake", -1);
    trader = world->FindTrader("Tamsin Oake");
  }
  ~CItemOverlaysWorld() {
    world.reset();
    database.reset();  // before the records it points at
  }

  const Logic::BK::CItemDescription& Item(int16_t id) const { return *database->FindItemDescription(id); }
  Logic::BK::CItemStack Stack(int16_t id, int16_t count = 1) const {
    Logic::BK::CItemStack s;
    Logic::BK::InitItemStack(s, Item(id), count);
    s.count = count;
    return s;
  }
  // Empties every place of the inventory.
  static void Clear(Logic::BK::CWorldCharacterInventory& inventory) {
    for (int32_t slot = 0; slot < Logic::BK::CWorldCharacterInventory::kSlotCount; ++slot)
      inventory.GetSlotStack(slot, 0) = {};
    for (int32_t place = 0; place < Logic::BK::CWorldCharacterInventory::kPlaceCount; ++place)
      inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, place) = {};
  }
  // Fills the backpack's places 3..17 with caps, so that nothing but weapons finds room.
  void FillBackpack(Logic::BK::CWorldCharacterInventory& inventory) const {
    for (int32_t place = 3; place < Logic::BK::CWorldCharacterInventory::kPlaceCount; ++place)
      inventory.GetSlotStack(Logic::BK::SLOT_BACKPACK, place) = Stack(kOverlayCap);
  }
  Logic::BK::CWorldFinances& Finances() { return world->GetFinances(); }

  std::string base;
  std::unique_ptr<Logic::BK::CConfigDatabase> database;
  std::unique_ptr<Game::BK::CEquipmentSet> equipment;
  Logic::BK::CGameOptions options;
  CBaseRandom random{21};
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CWorld> world;
  Logic::BK::CWorldCharacter* ansel = nullptr;
  Logic::BK::CWorldCharacter* corra = nullptr;
  Logic::BK::CWorldCharacter* tamsin = nullptr;
  Logic::BK::CWorldTrader* trader = nullptr;
};

}  // namespace ItemOverlaysTesting
