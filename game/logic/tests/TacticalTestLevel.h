// A tactical level for the tests: the real physics, a navigation mesh built with the navigation builder,
// its crowd, the level object over it, and soldiers made from the shared character definitions.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CBaseMemoryStreamIn.h"
#include "code_shared/base/CBaseMemoryStreamOut.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "engine/physics/navigation/tests/NavTestLevel.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tests/CharacterTestItems.h"
#include "tools/navbuild/CNavBuild.h"

namespace LogicTest {

inline std::vector<uint8_t> TacticalBytesOf(Logic::BK::CFileObject& object) {
  CBaseMemoryStreamOut out;
  Logic::BK::WriteObject(out, object);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// Reads the object from the first length bytes.
inline bool TacticalLoad(Logic::BK::CFileObject& object, const std::vector<uint8_t>& bytes, size_t length) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(length), false, false);
  return Logic::BK::ReadObject(in, object);
}

// An open floor of 200 x 100 units.
inline CNavBuild TacticalFloor() {
  CNavBuild build;
  build.AddBox(NavTest::Box(0, -1, 0, 200, 0, 100));
  return build;
}

// The open floor's navigation file, built once per program: most levels of the tests stand on it, and
// building a mesh costs more than the rest of a level.
inline const std::vector<uint8_t>& TacticalFloorNavigation() {
  static const std::vector<uint8_t> bytes = TacticalFloor().BuildNavigationFile(CNavBuildSettings());
  return bytes;
}

class CTacticalTestLevel {
 public:
  // On the open floor.
  CTacticalTestLevel() : CTacticalTestLevel(TacticalFloorNavigation(), false) {}
  explicit CTacticalTestLevel(const CNavBuild& build, bool tutorial = false,
                              const CNavBuildSettings& settings = CNavBuildSettings())
      : CTacticalTestLevel(build.BuildNavigationFile(settings), tutorial) {}
  // On the level whose navigation file the bytes are.
  CTacticalTestLevel(const std::vector<uint8_t>& bytes, bool tutorial)
      : mesh("tactical"), sector("test", false) {
    physics = CPskMain::Create(CMatVector3(0, -92, 0));
    g_pPskMain = physics;
    CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    meshLoaded = mesh.Load(in, "", 0);
    crowd.reset(mesh.CreateMoveEntities());
    world.perception.noise[11] = 2.0f;
    level =
        std::make_unique<Logic::BK::CCombat>(&sector, &world.database, nullptr, &mesh, &world.random, nullptr,
                                             tutorial, &world.perception, &world.clock, &world.network);
  }
  ~CTacticalTestLevel() {
    level.reset();
    crowd.reset();
    g_pPskMain = nullptr;
    physics->Release();
  }

  // A soldier of a definition the caller keeps, with the character id, at (x, 0, z).
  Logic::BK::CPlayer* SpawnFrom(const Logic::BK::CCharacterDefinition& def, int32_t id, float x, float z) {
    characters.push_back(world.Make(def));
    Logic::BK::CWorldCharacter* c = characters.back().get();
    c->playerId = id;
    Logic::BK::CPlacement placement;
    placement.position = CMatVector3(x, 0, z);
    auto* p = new Logic::BK::CPlayer(*level, placement, crowd.get(), c);
    level->AddPlayer(p);
    return p;
  }

  // A soldier of the side with the character id, standing at (x, 0, z); a weapon item id puts it in hand.
  Logic::BK::CPlayer* Spawn(int32_t id, int32_t side, float x, float z, int16_t weapon = -1) {
    definitions.push_back(world.definition);  // the character keeps a pointer to its definition
    Logic::BK::CCharacterDefinition& def = definitions.back();
    def.side = side;
    def.name = "Soldier " + std::to_string(id);
    if (weapon >= 0) def.items = {weapon};
    characters.push_back(world.Make(def));
    Logic::BK::CWorldCharacter* c = characters.back().get();
    c->playerId = id;
    c->health = 40.0f;
    Logic::BK::CPlacement placement;
    placement.position = CMatVector3(x, 0, z);
    auto* p = new Logic::BK::CPlayer(*level, placement, crowd.get(), c);
    level->AddPlayer(p);
    return p;
  }

  CPskMain* physics = nullptr;
  CCharacterTestWorld world;
  Navigation::CNavMeshRECAST mesh;
  bool meshLoaded = false;
  std::unique_ptr<Navigation::CNavMoveEntities> crowd;
  Logic::BK::CLevelSector sector;
  std::deque<Logic::BK::CCharacterDefinition> definitions;
  std::vector<std::unique_ptr<Logic::BK::CWorldCharacter>> characters;
  std::unique_ptr<Logic::BK::CCombat> level;
};

}  // namespace LogicTest
