// The combat items' test level: the shooting scene with a level listener, the equipment the item rules
// look up (one table, until the equipment readers register the sample texts) and placed-object markers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/navigation/NavigationFunctions.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tests/ShootingScene.h"
#include "game/logic/tests/TacticalTestListeners.h"

namespace LogicTest {

enum : int16_t {
  kItemsFrag = 403,       // hand grenade, SubType 3, Efficiency 60, Range 30
  kItemsSmoke = 404,      // hand grenade, SubType 1
  kItemsMine = 405,       // mine, Efficiency 80, Range 40, Requirement 30
  kItemsTimed = 406,      // explosive charge, SubType 1, Efficiency 120, Range 50
  kItemsStun = 407,       // hand grenade, SubType 2, Efficiency 0, Range 40
  kItemsTearGas = 408,    // hand grenade, SubType 4
  kItemsRemote = 409,     // explosive charge, SubType 2
  kItemsDetonator = 410,  // SubType 4
  kItemsLevelMine = 140,  // the mine the level places
  kItemsLauncher = 204,   // launcher, Damage 90
};

// The sample equipment texts' combat items, registered with the database.
inline void AddCombatTestItems(CCharacterTestWorld& world) {
  struct Row {
    int16_t id;
    int32_t itemKind, subType, efficiency, requirement;
    float range;
  };
  static const Row kRows[] = {
      {kItemsFrag, 1, 3, 60, -50, 30.0f},     {kItemsSmoke, 1, 1, 0, -50, 30.0f},
      {kItemsMine, 2, 0, 80, 30, 40.0f},      {kItemsTimed, 4, 1, 120, -50, 50.0f},
      {kItemsStun, 1, 2, 0, -50, 40.0f},      {kItemsTearGas, 1, 4, 0, -50, 30.0f},
      {kItemsRemote, 4, 2, 120, -50, 50.0f},  {kItemsDetonator, 4, 4, 0, -50, 1.0f},
      {kItemsLevelMine, 2, 0, 80, 30, 40.0f},
  };
  for (const Row& r : kRows) {
    Logic::BK::SItemData item;
    item.itemKind = r.itemKind;
    item.subType = r.subType;
    item.efficiency = r.efficiency;
    item.requirement = r.requirement;
    item.range = r.range;
    item.charges = 1;
    world.Add(std::make_unique<Logic::BK::CItemDescription>(r.id, 0, item), 400);
  }
  Logic::BK::SWeaponData launcher;
  launcher.weaponClass = 0;
  launcher.damage = 90;
  launcher.clipSize = 1;
  world.Add(std::make_unique<Logic::BK::CItemDescription>(kItemsLauncher, 0, launcher), 6000);
}

// A box marker: corner at position, half extents, turned by yaw about the up axis.
inline std::unique_ptr<Logic::CObject> ItemsMarker(uint32_t id, const CMatVector3& corner,
                                                   const CMatVector3& half, float yaw = 0.0f) {
  auto o = std::make_unique<Logic::CObject>();
  o->m_id = id;
  o->m_position = corner;
  o->m_halfExtent = half;
  const float c = std::cos(yaw), s = std::sin(yaw);
  o->m_rotation.row[0] = CMatVector3(c, 0, -s);
  o->m_rotation.row[2] = CMatVector3(s, 0, c);
  return o;
}

class CItemsScene : public CShootingScene {
 public:
  CItemsScene() { Init(); }
  CItemsScene(const CNavBuild& build, const CNavBuildSettings& settings) : CShootingScene(build, settings) {
    Init();
  }

  void Init() {
    AddCombatTestItems(world);
    level->AddListener(&listener);
  }
  // The flags of the mesh polygon under the point.
  uint16_t FlagsAt(CMatVector3 point) {
    uint32_t polygon = 0;
    if (!Navigation::FindNearestPoint(3, mesh, point, polygon, 0)) return 0xffff;
    return mesh.GetPolyFlags(polygon);
  }
  // Steps the level n times by dt.
  void Run(int n, float dt) {
    for (int i = 0; i < n; ++i) level->Update(dt);
  }
  bool Traced(const std::string& line) const {
    for (const std::string& t : trace)
      if (t == line) return true;
    return false;
  }

  std::vector<std::string> trace;
  CRecordingCombatListener listener{trace};
};

}  // namespace LogicTest
