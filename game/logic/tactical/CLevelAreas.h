// The named trigger areas of a level and the names of those triggered in the last step: an area counts
// when the player's side stands in it, or, unless it is tied to an item, when a hostile the player's side
// saw moments ago stood in it. A tied door or explosives spot switches its area off and on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Logic {
class CObject;
}

namespace Logic::BK {

class CCombat;
class CPlayer;

struct CLevelAreaEntry {
  const Logic::CObject* area = nullptr;
  int32_t linkedItemId = -1;
};

class CLevelAreas {
 public:
  static constexpr float kSightingAge = 3.0f;

  void Add(const CLevelAreaEntry& entry) { m_areas.push_back(entry); }
  // Rebuilds the triggered list, in entry order, each area once.
  void Update(CCombat& level);
  bool IsTriggered(const CLevelAreaEntry& entry, CCombat& level);
  const std::vector<std::string>& GetTriggered() const { return m_triggered; }
  const std::vector<CLevelAreaEntry>& GetAreas() const { return m_areas; }

 private:
  std::vector<CLevelAreaEntry> m_areas;
  std::vector<std::string> m_triggered;
  std::vector<CPlayer*> m_scratch;
};

}  // namespace Logic::BK
