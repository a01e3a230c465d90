/*
 * Adds a one-byte savegame block and the collision set-up of building groups to the plain visual
 * system. SaveState and LoadState each move exactly one byte, which keeps whatever follows in the
 * stream aligned. PrepareBuildingGroups works on the level current at the time of the call and
 * does nothing without a level or groups.
 */
#include "game/visual/bk/CSystem.h"

#include "code_shared/base/CBaseStream.h"
#include "game/visual/CGroups.h"
#include "game/visual/CLevel.h"
#include "game/visual/terrain/CPatch.h"

namespace Visual::BK {

CSystem::CSystem(const std::string& basePath, bool keepAll, CPskMain* physics)
    : Visual::CSystem(basePath, keepAll, physics) {}

CSystem::~CSystem() = default;

void CSystem::SaveState(CBaseStreamOut& out) {
  const uint8_t one = 1;
  out.Write(&one, 1);
  ++saves;
}

void CSystem::LoadState(CBaseStreamIn& in) {
  uint8_t ignored = 0;
  in.Read(&ignored, 1);
  ++loads;
}

void CSystem::PrepareBuildingGroups() {
  CLevel* level = GetLevel();
  if (level == nullptr || level->GetGroups() == nullptr) return;
  std::vector<CGroup*> buildings;
  level->GetGroups()->FindGroupsByPrefix("building", buildings);
  for (CGroup* group : buildings)
    for (PatchGround::CPatch* patch : group->GetPatches())
      patch->SetCollisionThickness(kBuildingThickness, true);
  for (CGroup* group : buildings) group->SetCollisionGroup(kBuildingCollisionGroup);
}

}  // namespace Visual::BK
