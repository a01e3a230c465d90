// The objects of the tutorial level the script refers to: the doors by link id, the target vehicles by
// the name of their level object, the explosives spots in the level's order, and the areas by name.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Logic {
class CLevel;
class CObject;
}  // namespace Logic

namespace Logic::BK {
class CCombat;
class CCombatItem;
class CVehicle;
}  // namespace Logic::BK

namespace Game::BK {

class CTutorialIndex {
 public:
  // level: the level objects; null gives no vehicles.
  CTutorialIndex(const Logic::BK::CCombat& combat, const Logic::CLevel* level);

  // Null when the level has none of that id or name.
  Logic::BK::CCombatItem* FindDoor(int linkId) const;
  Logic::BK::CVehicle* FindVehicle(const std::string& name) const;
  const std::vector<Logic::BK::CCombatItem*>& GetExplosivesSpots() const { return m_explosivesSpots; }
  const std::map<int, Logic::BK::CCombatItem*>& GetDoors() const { return m_doors; }

 private:
  std::map<int, Logic::BK::CCombatItem*> m_doors;
  std::map<std::string, Logic::BK::CVehicle*> m_vehicles;
  std::vector<Logic::BK::CCombatItem*> m_explosivesSpots;
};

// Every level object of the area type, by its name.
std::map<std::string, const Logic::CObject*> BuildAreaMap(const Logic::CLevel* level);

}  // namespace Game::BK
