// A small level of the rules for the combat screen's tests: a floor, four soldiers (or as many as asked) with
// their bodies of the player's side with
// rifles, their controls in one squad, the presentation's mouse control and visual soldiers, and the hand
// items of every kind the screen tells apart.
#pragma once

#include <memory>
#include <vector>

#include "game/client/interface/combat/CCombatHUD.h"
#include "game/game/CCursor.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CItemStack.h"
#include "game/logic/tactical/CCommandLinks.h"
#include "game/logic/tactical/CPlayerControl.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tests/ShootingScene.h"

namespace CombatHUDTesting {

class CCountingCursor : public Game::BK::CCursor {
 public:
  int SetShape(int index) override {
    shapes.push_back(index);
    return index;
  }
  void SetLocked(bool) override {}
  void SetHidden(bool) override {}
  std::vector<int> shapes;
};

// Items of the hand slots, by the kinds the screen tells apart.
enum : int16_t {
  kKnife = 70,
  kBurstRifle = 71,
  kGrenade = 72,    // sub-kind 1, values 1..4 from 72 to 75
  kMine = 76,       // sub-kind 2
  kDefuseKit = 77,  // sub-kind 3
  kCharge = 78,     // sub-kind 4, values 1, 2, 4 from 78 to 80
  kLockPick = 81,   // sub-kind 5, values 1..3 from 81 to 83
  kRepairKit = 84,  // sub-kind 6
  kBandage = 85,    // sub-kind 0, values 1..3 from 85 to 87
};

class CCombatHUDLevel {
 public:
  explicit CCombatHUDLevel(int soldiers = 4) {
    AddItems();
    for (int32_t id = 1; id <= soldiers; ++id) {
      Logic::BK::CPlayer* p = scene.Soldier(id, 0, 40.0f + 20.0f * float(id), 40.0f, LogicTest::kCharRifle);
      controls.push_back(std::make_unique<Logic::BK::CPlayerControlLocal>(*scene.level, *p));
      presentation.AddPlayer(id, std::make_unique<Game::BK::CPlayer>(p, 0));
      links.SetControl(id, controls.back().get());
    }
    std::vector<Logic::BK::CPlayerControl*> list;
    for (auto& c : controls) list.push_back(c.get());
    squads.CreateSquadsForUnassigned(list);
    mouse.SetCurrentSquad(0);
  }
  ~CCombatHUDLevel() { presentation.Clear(); }

  Client::Interface::CCombatHUDSources Sources() {
    Client::Interface::CCombatHUDSources sources;
    sources.mouse = &mouse;
    sources.level = scene.level.get();
    sources.presentation = &presentation;
    sources.camera = &camera;
    sources.links = &links;
    return sources;
  }
  Logic::BK::CPlayer& Soldier(int n) { return controls[size_t(n)]->GetPlayer(); }
  Logic::BK::CPlayerControl& Control(int n) { return *controls[size_t(n)]; }
  // Puts count pieces of the item into the soldier's equipment slot; id -1 empties it.
  void Equip(int n, int32_t slot, int16_t id, int16_t count = 1) {
    Logic::BK::CItemStack& stack = Soldier(n).GetCharacter().inventory.GetSlotStack(slot, 0);
    stack = Logic::BK::CItemStack{};
    if (id < 0) return;
    Logic::BK::InitItemStack(stack, *scene.world.database.FindItemDescription(id), count);
    stack.count = count;
  }

  LogicTest::CShootingScene scene;                                   // soldiers with bodies the pointer finds
  std::vector<std::unique_ptr<Logic::BK::CPlayerControl>> controls;  // outlive the squads' formations
  Logic::BK::CPlayerSquadManager squads;
  Logic::BK::CCommandLinks links;
  CCountingCursor cursor;
  Game::BK::CCameraController camera{&cursor};
  Game::BK::CPlayerControlMouse mouse{&squads, &camera, nullptr, &cursor};
  Game::BK::CCombat presentation{nullptr, nullptr, nullptr, nullptr, nullptr};

 private:
  void AddItems() {
    Logic::BK::SWeaponData knife;
    knife.weaponClass = 3;
    scene.world.Add(std::make_unique<Logic::BK::CItemDescription>(kKnife, 0, knife), 300);
    Logic::BK::SWeaponData burst;
    burst.weaponClass = 0;
    burst.clipSize = 30;
    burst.burst = 3;
    scene.world.Add(std::make_unique<Logic::BK::CItemDescription>(kBurstRifle, 0, burst), 3000);
    const auto item = [this](int16_t id, int32_t subKind, int32_t value) {
      Logic::BK::SItemData d;
      d.itemKind = subKind;
      d.subType = value;
      scene.world.Add(std::make_unique<Logic::BK::CItemDescription>(id, 0, d), 300);
    };
    for (int v = 1; v <= 4; ++v) item(int16_t(kGrenade + v - 1), 1, v);
    item(kMine, 2, 0);
    item(kDefuseKit, 3, 0);
    item(kCharge, 4, 1);
    item(kCharge + 1, 4, 2);
    item(kCharge + 2, 4, 4);
    for (int v = 1; v <= 3; ++v) item(int16_t(kLockPick + v - 1), 5, v);
    item(kRepairKit, 6, 0);
    for (int v = 1; v <= 3; ++v) item(int16_t(kBandage + v - 1), 0, v);
  }
};

}  // namespace CombatHUDTesting
