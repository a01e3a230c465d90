// A small tutorial level over the real rules for the tutorial's tests and benchmark: the tutorial's
// soldiers, its areas, target dummies, doors and the container "02", with the script made on first use.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "game/game/tactical/CTutorialGame.h"
#include "game/game/tactical/CTutorialScript.h"
#include "game/logic/ai/CArmy.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombatItemContainer.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CVehicle.h"
#include "game/logic/tests/TacticalTestLevel.h"
#include "tools/levelwriter/CLevelSectionWriter.h"

namespace GameTest {

// The constructor gives it quality 80, so in the tests a knife of condition 79 is not in full
// condition and one of 80 is.
inline constexpr int16_t kTutorialKnife = 14;  // a weapon of quality 80

// A soldier to spawn at x, z on the ground. Side 0 also gets a local control in the army; the
// patients on side 1 get none.
struct CTutorialSoldier {
  const char* name;
  int32_t id;
  int32_t side;
  float x, z;
};

// Areas cover the whole floor unless a test places one elsewhere.
struct CTutorialLevelSetup {
  // The order matters to a test that leaves one out by index: Belgrin is entry 3.
  std::vector<CTutorialSoldier> soldiers = {
      {"Mazzor", 1, 0, 20, 20},  {"Tavrik", 2, 0, 30, 20},         {"Ruskell", 3, 0, 40, 20},
      {"Belgrin", 4, 0, 50, 20}, {"npc_patient_01", 5, 1, 60, 60}, {"npc_patient_02", 6, 1, 70, 60}};
  // An entry replaces the default box: corner (10, -10, 10) with half extent (5, 20, 5) spans 10
  // to 20 in x and z.
  std::map<std::string, std::pair<CMatVector3, CMatVector3>> areas;  // name -> corner, half extent
  // The start actions make doors 1 to 3 known to the player, while 100 to 106 are the ones the
  // steps open and close.
  std::vector<int> doorLinks = {1, 2, 3, 100, 101, 102, 103, 104, 105, 106};
};

// Ids follow this order from 500, so the twenty names take 500 to 519, clear of the dummies' ids
// from 900.
inline const char* const kTutorialAreaNames[] = {"junkyard_1",
                                                 "warehouse_1",
                                                 "warehouse_2",
                                                 "warehouse_3",
                                                 "warehouse_4",
                                                 "warehouse_a",
                                                 "warehouse_b",
                                                 "warehouse_c",
                                                 "backyard_1",
                                                 "backyard_2",
                                                 "backyard_shoot_a",
                                                 "backyard_shoot_b",
                                                 "backyard_shoot_c",
                                                 "backyard_shoot_d",
                                                 "backyard_grenadethrow",
                                                 "backyard_grenadeland",
                                                 "bunker_1",
                                                 "training_1",
                                                 "training_2",
                                                 "hut_1"};
// The order gives the ids: targetdummy_shoot_d is the fourth and so gets 903, which a test
// expects.
inline const char* const kTutorialDummies[] = {"targetdummy_shoot_a", "targetdummy_shoot_b",
                                               "targetdummy_shoot_c", "targetdummy_shoot_d",
                                               "targetdummy_melee"};

class CTutorialLevel {
 public:
  // Fills the rules and the level but leaves the script unmade, so a test can still change either
  // before the first call that needs the script.
  explicit CTutorialLevel(const CTutorialLevelSetup& setup = CTutorialLevelSetup())
      : army(t.world.random, ""), level(nullptr, 16) {
    AddWeapon(kTutorialKnife, 80);
    CLevelSectionRecord section;
    section.version = 5;
    uint32_t objectId = 500;
    for (const char* name : kTutorialAreaNames) {
      CLevelObjectRecord area;
      area.id = objectId++;
      area.type = 9;
      area.name = name;
      area.position = CMatVector3(0, -10, 0);
      // From the corner this reaches twice the half extent, so x runs from 0 to 200 and z from 0
      // to 100, with the default soldiers inside.
      area.halfExtent = CMatVector3(100, 20, 50);
      if (auto it = setup.areas.find(name); it != setup.areas.end()) {
        area.position = it->second.first;
        area.halfExtent = it->second.second;
      }
      section.objects.push_back(area);
    }
    int32_t vehicleId = 900;
    for (const char* name : kTutorialDummies) {
      CLevelObjectRecord marker;
      // The vehicle below is built without a name. The marker carries the name and the same id,
      // which ties the two together.
      marker.id = uint32_t(vehicleId);
      marker.type = 6;
      marker.subtype = 3;
      marker.name = name;
      section.objects.push_back(marker);
      // The dummies stand one unit apart along x: id 900 at 100, id 904 at 104.
      t.level->AddVehicle(new Logic::BK::CVehicle(vehicleId, CMatVector3(float(vehicleId - 800), 0, 80), 0.0f,
                                                  Logic::BK::VEHICLE_TARGET_DUMMY));
      ++vehicleId;
    }
    // The objects are written as a level section and read back, so the script works on objects
    // that came through the level's own reader.
    const std::vector<uint8_t> bytes = CLevelSectionWriter::Write(section);
    CBaseMemoryStreamIn in(bytes.data(), uint32_t(bytes.size()), false, false);
    read = level.Read(in, "levels\\tutorial.lvl", nullptr);

    for (const CTutorialSoldier& s : setup.soldiers) {
      t.definitions.push_back(t.world.definition);
      t.definitions.back().name = s.name;
      t.definitions.back().side = s.side;
      Logic::BK::CPlayer* soldier = t.SpawnFrom(t.definitions.back(), s.id, s.x, s.z);
      // Soldiers start with full health, so a later loss can be measured from the base value.
      soldier->GetCharacter().health = float(soldier->GetCharacter().GetConditionBase(0));
      if (s.side == 0) army.AddLocalControl(*soldier, *t.level, 0);
    }
    for (int link : setup.doorLinks) {
      markers.emplace_back();
      // Spreads the doors along x: link 1 stands at 101 and link 106 at 106. The door's kind is
      // link % 3, which the sound test relies on.
      markers.back().m_position = CMatVector3(float(link % 50) + 100.0f, 0, 90);
      auto* door = new Logic::BK::CCombatItemDoor(*t.level, &markers.back(), link, link % 3);
      t.level->AddCombatItem(door);
      doors[link] = door;
    }
    markers.emplace_back();
    markers.back().m_name = "02";
    container =
        new Logic::BK::CCombatItemContainer(*t.level, CMatVector3(150, 0, 50), &markers.back(), 1, 2, -1);
    t.level->AddCombatItem(container);
    // The condition is odd on purpose of the halving check: 81 / 2 is 40.5, which the script cuts
    // to 40.
    container->GetContainer().AddStack({kTutorialKnife, 1, 81, 0}, false);
    game.army = &army;
    game.hasSquad = true;
  }
  // The body runs before any member is destroyed, so the controls go while the soldiers and the
  // level they were made with still exist.
  ~CTutorialLevel() { army.ClearLocalControls(); }
  void AddWeapon(int16_t id, int32_t quality) {
    Logic::BK::SWeaponData knife;
    knife.weaponClass = 3;
    knife.quality = quality;
    t.world.Add(std::make_unique<Logic::BK::CItemDescription>(id, 0, knife), 400);
  }
  Logic::BK::CPlayer* Soldier(const char* name) { return t.level->GetPlayerByName(name); }
  // Making the script already changes the level, since it halves the knife in the container.
  // Whatever it should find must be in place before the first call, which may come through Start,
  // Update or Context.
  Game::BK::CTutorialScript& Script() {
    if (!script) script = std::make_unique<Game::BK::CTutorialScript>(*t.level, &level);
    return *script;
  }
  // Runs the start actions and the first second of delay.
  void Start() {
    // The delay begins at 1.0, and two halves take it to exactly 0. The frame that uses it up
    // evaluates no step, so the next Update begins step 0.
    Script().Update(0.5f, game);
    Script().Update(0.5f, game);
  }
  void Update(float seconds = 0.1f) { Script().Update(seconds, game); }
  // Heading for the state: there, or moving towards it.
  static bool DoorIsGoing(Logic::BK::CCombatItemDoor* door, int32_t state) {
    return door->GetState() == state ||
           (door->GetState() == Logic::BK::DOOR_MOVING && door->GetTargetState() == state);
  }
  // Makes the script if it is not there yet. Tests keep one context and go on changing game, and
  // the conditions see those changes.
  Game::BK::CTutorialContext Context() { return {game, Script(), *t.level}; }

  // Must stay ahead of army, whose initializer takes t.world.random: members are built in the
  // order they are declared.
  LogicTest::CTacticalTestLevel t;
  Logic::BK::CArmy army;
  Logic::CLevel level;
  // Doors and the container are given pointers to these elements. A deque keeps them in place when
  // it grows at the end, where a vector could move them.
  std::deque<Logic::CObject> markers;
  // Plain pointers by link id. An entry stays here when the level removes its door, so it must not
  // be followed after that.
  std::map<int, Logic::BK::CCombatItemDoor*> doors;
  Logic::BK::CCombatItemContainer* container = nullptr;
  Game::BK::CTutorialGameState game;
  // Declared after the level and the game state it works on, so it is destroyed before them.
  std::unique_ptr<Game::BK::CTutorialScript> script;
  bool read = false;  // the level objects
};

}  // namespace GameTest
