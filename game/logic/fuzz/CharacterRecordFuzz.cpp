// Feeds any bytes to the savegame reader of a character (its inventory, experience and statistics inside),
// then runs the rules that read what was loaded.
#include <memory>

#include "cmake/FuzzTarget.h"
#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"

using namespace Logic::BK;

namespace {

// Each run builds a small world in memory: four item descriptions in a database and a definition
// that carries three of them. Make creates a character from it that is given pointers to the
// world's clock, random source, options and database, so the world has to be declared before the
// character and outlive it. The target reads the input over such a character, lets damage, time
// and weapon handling work on the result and writes it out. The seeds are characters of the same
// world.
struct SFuzzWorld {
  SFuzzWorld() : database("configs\\") {
    SWeaponData rifle;
    rifle.caliber = 11;
    rifle.quality = 100;
    rifle.clipSize = 30;
    Add(std::make_unique<CItemDescription>(int16_t(10), 0, rifle));
    SAmmunitionData rounds;
    // The same caliber as the rifle, so that a reload can find matching rounds among the starting
    // items.
    rounds.caliber = 11;
    Add(std::make_unique<CItemDescription>(int16_t(20), rounds));
    SClothingData vest;
    vest.clothingClass = 4;
    vest.armor = 20;
    Add(std::make_unique<CItemDescription>(int16_t(30), 0, vest));
    SClothingData shirt;
    shirt.clothingClass = 3;
    // Item 31 is registered but not among the starting items, so a record that names it still
    // finds a description.
    Add(std::make_unique<CItemDescription>(int16_t(31), 0, shirt));
    definition.name = "Fuzz";
    definition.items = {10, 20, 30};
  }
  void Add(std::unique_ptr<CItemDescription> d) {
    // The database gets a plain pointer while owned keeps the object. The pointer is passed on
    // before the move, and the description stays at its address when the vector grows.
    database.RegisterItem(d->GetId(), d.get());
    owned.push_back(std::move(d));
  }
  std::unique_ptr<CWorldCharacter> Make() {
    return std::make_unique<CWorldCharacter>(definition, &clock, nullptr, &random, &options, nullptr,
                                             &database, 1);
  }

  CConfigDatabase database;
  std::vector<std::unique_ptr<CItemDescription>> owned;
  CCharacterDefinition definition;
  uint32_t clock = 0;
  CBaseRandom random;
  CGameOptions options;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SFuzzWorld world;
  auto character = world.Make();
  CBaseMemoryStreamIn in(data, uint32_t(size), false, false);
  // The record goes over a fully built character, and one that the reader rejects is not run any
  // further.
  if (!ReadObject(in, *character)) return 0;
  uint32_t amount = 7;
  uint32_t flags = CHARFLAG_MAY_WOUND;
  character->TakeDamage(5, amount, flags, 1.0f, 0);
  character->Update(0.5f, 1, 0, true);
  character->GetMoraleLevel();
  character->GetCombatStrength();
  // The reload has to come before the unequip, while the weapon slot still holds what the record
  // put there.
  character->inventory.ReloadWeapon();
  character->inventory.UnequipToBackpack(SLOT_WEAPON, -1);
  CBaseMemoryStreamOut out;
  WriteObject(out, *character);
  return 0;
}

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  SFuzzWorld world;
  auto character = world.Make();
  CBaseMemoryStreamOut out;
  WriteObject(out, *character);
  seeds.emplace_back(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
  // The second seed has its weapon in the backpack and its dying and bleeding state set by hand,
  // so it differs from the fresh character in inventory, flags and counters.
  character->inventory.UnequipToBackpack(SLOT_WEAPON, -1);
  character->flags = CHARFLAG_DYING | CHARFLAG_BLEEDING;
  character->bleeding = 3;
  CBaseMemoryStreamOut second;
  WriteObject(second, *character);
  seeds.emplace_back(reinterpret_cast<const char*>(second.GetBuffer()), second.GetPosition());
}
