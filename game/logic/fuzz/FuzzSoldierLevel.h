// A small level on a navigation floor of 40 x 40 units, with its crowd, that holds one soldier with a rifle
// and a crowd agent, for the fuzz targets that feed a soldier's records and step what they loaded: the
// actions the records start really walk and tick. Each target adds the control it needs.
#pragma once

#include <memory>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "engine/physics/navigation/CNavMeshRECAST.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/ai/CPerceptionConfig.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/fuzz/FuzzFloor.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace LogicFuzz {

struct SFuzzSoldierLevel {
  explicit SFuzzSoldierLevel(int32_t side = 0) : database("configs\\"), mesh("fuzz") {
    if (LoadFuzzFloor(mesh)) crowd.reset(mesh.CreateMoveEntities());
    Logic::BK::SWeaponData rifle;
    rifle.weaponClass = 2;
    rifle.caliber = 11;
    rifle.clipSize = 30;
    auto d = std::make_unique<Logic::BK::CItemDescription>(int16_t(10), 0, rifle);
    database.RegisterItem(d->GetId(), d.get());
    owned.push_back(std::move(d));
    definition.name = "Fuzz";
    definition.side = side;
    definition.items = {10};
    level = std::make_unique<Logic::BK::CCombat>(nullptr, &database, nullptr, crowd ? &mesh : nullptr,
                                                 &random, nullptr, false, &perception, &clock, nullptr);
    character = std::make_unique<Logic::BK::CWorldCharacter>(definition, &clock, &perception, &random,
                                                             &options, nullptr, &database, 1);
    Logic::BK::CPlacement placement;
    placement.position = CMatVector3(20, 0, 20);
    soldier = new Logic::BK::CPlayer(*level, placement, crowd.get(), character.get());
    level->AddPlayer(soldier);
  }
  ~SFuzzSoldierLevel() {
    level.reset();  // the soldiers give their agents back to the crowd
    crowd.reset();
  }
  // Steps the crowd and then the level, as a running level does.
  void StepLevel(float dt) {
    if (crowd) crowd->Update(dt);
    level->Update(dt);
  }

  // Another soldier with a rifle, of the side, at the position.
  Logic::BK::CPlayer* AddSoldier(int32_t side, const CMatVector3& position) {
    Logic::BK::CCharacterDefinition other = definition;
    other.side = side;
    definitions.push_back(std::make_unique<Logic::BK::CCharacterDefinition>(other));
    others.push_back(std::make_unique<Logic::BK::CWorldCharacter>(*definitions.back(), &clock, &perception,
                                                                  &random, &options, nullptr, &database,
                                                                  int32_t(2 + others.size())));
    Logic::BK::CPlacement placement;
    placement.position = position;
    auto* p = new Logic::BK::CPlayer(*level, placement, nullptr, others.back().get());
    level->AddPlayer(p);
    return p;
  }

  Logic::BK::CConfigDatabase database;
  std::vector<std::unique_ptr<Logic::BK::CItemDescription>> owned;
  Logic::BK::CCharacterDefinition definition;
  Logic::BK::CPerceptionConfig perception;
  Logic::BK::CGameOptions options;
  uint32_t clock = 0;
  CBaseRandom random;
  Navigation::CNavMeshRECAST mesh;
  std::unique_ptr<Navigation::CNavMoveEntities> crowd;
  std::unique_ptr<Logic::BK::CCombat> level;
  std::unique_ptr<Logic::BK::CWorldCharacter> character;
  Logic::BK::CPlayer* soldier = nullptr;
  std::vector<std::unique_ptr<Logic::BK::CCharacterDefinition>> definitions;
  std::vector<std::unique_ptr<Logic::BK::CWorldCharacter>> others;
};

}  // namespace LogicFuzz
