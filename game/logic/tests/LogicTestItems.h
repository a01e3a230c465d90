// Item descriptions the rules tests share, registered with a database of their own.
#pragma once

#include <memory>
#include <vector>

#include "game/logic/data/CConfigDatabase.h"

namespace LogicTest {

using namespace Logic::BK;

enum : int16_t {
  kRifle = 10,       // price 1000, quality 100, 7_62mm
  kRounds = 20,      // 7_62mm, box 10 (stacks of 50), price 100, 5 g
  kVest = 30,        // clothing, price 600
  kMedikit = 40,     // item, 4 charges, price 400
  kScope = 50,       // attachment, price 250
  kCoin = 60,        // collectible, stacks of 20, price 300
  kRation = 70,      // consumable, stacks of 5, no price
  kNoQuality = 80,   // weapon whose Quality was left out
  kNoCharges = 90,   // item with Charges 0
  kZeroStack = 100,  // collectible with StackSize 0
};

struct CTestItems {
  CTestItems() : database("configs\\") {
    SWeaponData rifle;
    rifle.caliber = 11;
    rifle.quality = 100;
    Add(std::make_unique<CItemDescription>(kRifle, 0, rifle), 1000, 3500);
    SAmmunitionData rounds;
    rounds.caliber = 11;
    Add(std::make_unique<CItemDescription>(kRounds, rounds), 100, 5);
    Add(std::make_unique<CItemDescription>(kVest, 3, SClothingData{}), 600, 2000);
    SItemData medikit;
    medikit.charges = 4;
    Add(std::make_unique<CItemDescription>(kMedikit, 1, medikit), 400, 300);
    Add(std::make_unique<CItemDescription>(kScope, -1, SWeaponAttachmentData{}), 250, 100);
    Add(std::make_unique<CItemDescription>(kCoin, SCollectibleData{20, 1}), 300, 10);
    Add(std::make_unique<CItemDescription>(kRation, SConsumableData{0, 5, 0}), -1, 200);
    Add(std::make_unique<CItemDescription>(kNoQuality, 0, SWeaponData{}), 700, 1000);
    SItemData noCharges;
    noCharges.charges = 0;
    Add(std::make_unique<CItemDescription>(kNoCharges, 2, noCharges), 80, 100);
    Add(std::make_unique<CItemDescription>(kZeroStack, SCollectibleData{0, 0}), 90, 1);
  }

  void Add(std::unique_ptr<CItemDescription> d, int32_t price, int32_t weight) {
    if (price >= 0) d->SetPrice(price);
    d->SetWeight(weight);
    database.RegisterItem(d->GetId(), d.get());
    owned.push_back(std::move(d));
  }

  CConfigDatabase database;
  std::vector<std::unique_ptr<CItemDescription>> owned;
};

}  // namespace LogicTest
