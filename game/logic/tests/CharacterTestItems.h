// Equipment and a character definition the character tests share, registered with a database of their own.
#pragma once

#include <memory>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tests/CRecordingNetwork.h"

namespace LogicTest {

using namespace Logic::BK;

enum : int16_t {
  kCharRifle = 10,   // class 0, assault rifle, 7_62mm, magazine 30, quality 100
  kCharPistol = 11,  // class 1, 9mm, magazine 15
  kCharRounds = 20,  // 7_62mm, box 10, stacks of 50, 5 g
  kCharNines = 21,   // 9mm
  kCharCap = 30,     // armour 10
  kCharVest = 31,    // armour 20
  kCharVest2 = 32,   // armour 5
  kCharMask = 33,    // glasses, gas mask
  kCharShirt = 34,   // torso, armour 0
  kCharMedikit = 40,
  kCharDefuser = 41,
  kCharScope = 50,  // rifle attachment (class 0)
  kCharGrip = 51,   // pistol attachment (class 1)
  kCharBrick = 60,  // item of 10 kg
};

// Characters from Make receive the addresses of this object's members, so it must stay in place
// and outlive them.
struct CCharacterTestWorld {
  CCharacterTestWorld() : database("configs\\") {
    SWeaponData rifle;
    rifle.weaponClass = 0;
    rifle.gunType = 2;
    // Calibers pair weapons with ammunition: 11 joins the rifle and the rounds, 3 the pistol and
    // the nines. Change both sides together.
    rifle.caliber = 11;
    rifle.quality = 100;
    rifle.clipSize = 30;
    rifle.bestRange = 10.0f;
    Add(std::make_unique<CItemDescription>(kCharRifle, 0, rifle), 3500);
    SWeaponData pistol;
    pistol.weaponClass = 1;
    pistol.caliber = 3;
    pistol.quality = 50;
    pistol.clipSize = 15;
    Add(std::make_unique<CItemDescription>(kCharPistol, 0, pistol), 900);
    SAmmunitionData rounds;
    rounds.caliber = 11;
    Add(std::make_unique<CItemDescription>(kCharRounds, rounds), 5);
    SAmmunitionData nines;
    nines.caliber = 3;
    Add(std::make_unique<CItemDescription>(kCharNines, nines), 5);
    AddClothing(kCharCap, 0, 10, 2);
    AddClothing(kCharVest, 4, 20, 2);
    // Shares place 4 with the other vest but has armour 5 instead of 20, so the two can be told
    // apart by their armour.
    AddClothing(kCharVest2, 4, 5, 2);
    AddClothing(kCharMask, 2, 0, 1);
    AddClothing(kCharShirt, 3, 0, 2);
    SItemData medikit;
    medikit.itemKind = 0;
    medikit.charges = 3;
    medikit.requirement = 20;
    Add(std::make_unique<CItemDescription>(kCharMedikit, 0, medikit), 300);
    SItemData defuser;
    defuser.itemKind = 3;
    defuser.requirement = -50;
    Add(std::make_unique<CItemDescription>(kCharDefuser, 0, defuser), 300);
    SWeaponAttachmentData scope;
    // Matches the rifle's class 0, as the grip below matches the pistol's class 1.
    scope.weaponClass = 0;
    Add(std::make_unique<CItemDescription>(kCharScope, 0, scope), 100);
    SWeaponAttachmentData grip;
    grip.weaponClass = 1;
    Add(std::make_unique<CItemDescription>(kCharGrip, 0, grip), 100);
    SItemData brick;
    brick.itemKind = 6;
    Add(std::make_unique<CItemDescription>(kCharBrick, 0, brick), 10000);

    definition.name = "Ramirez";
    for (int32_t i = 0; i < 10; ++i) definition.values[i] = 50;
    // Set after the loop, so the general value of 50 cannot overwrite the level.
    definition.values[CHARVAL_LEVEL] = 1;
    perception.values[PERC_MIN_HEAR_DISTANCE] = 10.0f;
    perception.values[PERC_MAX_HEAR_DISTANCE] = 30.0f;
  }

  // Every piece of clothing weighs 500, so a test on carried weight need not tell them apart.
  void AddClothing(int16_t id, int32_t place, int32_t armour, int32_t property) {
    SClothingData c;
    c.clothingClass = place;
    c.armor = armour;
    c.property = property;
    Add(std::make_unique<CItemDescription>(id, 0, c), 500);
  }

  // Weights are in grams: the brick's 10000 is its 10 kg. The database gets a bare pointer while
  // owned keeps the description alive. Registration comes first because d is empty after the move;
  // the description itself stays at the same address, even when the vector grows.
  void Add(std::unique_ptr<CItemDescription> d, int32_t weight) {
    d->SetWeight(weight);
    database.RegisterItem(d->GetId(), d.get());
    owned.push_back(std::move(d));
  }

  // Every character made here shares one clock, generator, network and database, so what one draws
  // from the generator shifts the numbers the next one gets.
  std::unique_ptr<CWorldCharacter> Make(const CCharacterDefinition& def) {
    return std::make_unique<CWorldCharacter>(def, &clock, &perception, &random, &options, &network, &database,
                                             7);
  }
  // Uses the definition as it stands at the call, so a test can adjust its values first.
  std::unique_ptr<CWorldCharacter> Make() { return Make(definition); }

  CConfigDatabase database;
  std::vector<std::unique_ptr<CItemDescription>> owned;
  CCharacterDefinition definition;
  // Noon, as seconds since midnight: 43200.
  uint32_t clock = 12 * 3600;
  CPerceptionConfig perception;
  // The fixed seed repeats the same draws on every run, so results that depend on chance stay
  // stable as long as the order of draws does.
  CBaseRandom random{1234};
  CGameOptions options;
  CRecordingNetwork network;
};

}  // namespace LogicTest
