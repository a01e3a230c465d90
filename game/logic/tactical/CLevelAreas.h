// The named trigger areas of a level and the names of those triggered in the last step. Filling the
// entries and the trigger test come with the area rules; until then the list stays empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Logic {
class CObject;
}

namespace Logic::BK {

class CCombat;

struct CLevelAreaEntry {
  const Logic::CObject* area = nullptr;
  int32_t linkedItemId = -1;
};

class CLevelAreas {
 public:
  void Add(const CLevelAreaEntry& entry) { m_areas.push_back(entry); }
  void Update(CCombat&) { m_triggered.clear(); }
  const std::vector<std::string>& GetTriggered() const { return m_triggered; }
  const std::vector<CLevelAreaEntry>& GetAreas() const { return m_areas; }

 private:
  std::vector<CLevelAreaEntry> m_areas;
  std::vector<std::string> m_triggered;
};

}  // namespace Logic::BK
