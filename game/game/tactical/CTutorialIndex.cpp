/*
 * Resolves the level's named and numbered objects once into lookup tables, so the script can turn
 * a link id or a name into a pointer. Doors and explosives spots come from the combat, while
 * vehicles need both the level object for the name and the combat for the vehicle with the same
 * id. The tables hold borrowed pointers and nothing here deletes them.
 */
#include "game/game/tactical/CTutorialIndex.h"

#include "game/logic/level/CLevel.h"
#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CVehicle.h"

namespace Game::BK {
namespace {

constexpr int16_t kTutorialAreaType = 9;
constexpr int16_t kTutorialVehicleType = 6;
constexpr int16_t kTutorialVehicleKind = 3;

}  // namespace

CTutorialIndex::CTutorialIndex(const Logic::BK::CCombat& combat, const Logic::CLevel* level) {
  std::vector<Logic::BK::CCombatItem*> doors;
  combat.GetCombatItems(doors, Logic::BK::ITEMKIND_DOOR);
  // If two doors share a link id, the later one in the list replaces the earlier.
  for (Logic::BK::CCombatItem* door : doors)
    if (door != nullptr) m_doors[door->GetLinkedId()] = door;
  combat.GetCombatItems(m_explosivesSpots, Logic::BK::ITEMKIND_EXPLOSIVES_SPOT);
  if (level == nullptr) return;
  std::vector<Logic::CObject*> objects;
  level->GetObjectsOfTypeAndKind(kTutorialVehicleType, kTutorialVehicleKind, objects);
  // An object whose id matches no combat vehicle adds no entry.
  for (const Logic::CObject* object : objects)
    if (Logic::BK::CVehicle* vehicle = combat.GetVehicle(int32_t(object->m_id)))
      m_vehicles[object->m_name] = vehicle;
}

Logic::BK::CCombatItem* CTutorialIndex::FindDoor(int linkId) const {
  auto it = m_doors.find(linkId);
  return it == m_doors.end() ? nullptr : it->second;
}

Logic::BK::CVehicle* CTutorialIndex::FindVehicle(const std::string& name) const {
  auto it = m_vehicles.find(name);
  return it == m_vehicles.end() ? nullptr : it->second;
}

std::map<std::string, const Logic::CObject*> BuildAreaMap(const Logic::CLevel* level) {
  std::map<std::string, const Logic::CObject*> areas;
  if (level == nullptr) return areas;
  std::vector<Logic::CObject*> objects;
  level->GetObjectsOfType(kTutorialAreaType, objects);
  for (const Logic::CObject* object : objects) areas[object->m_name] = object;
  return areas;
}

}  // namespace Game::BK
