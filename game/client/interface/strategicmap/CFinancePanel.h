// The money and the daily income of the strategic map and the laptop, the money counting toward the
// world's.
#pragma once

#include "game/client/interface/elements/CAnimatedCounter.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Logic::BK {
class CWorld;
}

namespace Client::Interface {

class CFinancePanel {
 public:
  CFinancePanel(const char* const* names, uint32_t count) : m_table(names, count) {}
  void Update(const Logic::BK::CWorld& world);

  CElementTable& GetTable() { return m_table; }
  CAnimatedCounter& GetCounter() { return m_counter; }

 private:
  CElementTable m_table;
  CAnimatedCounter m_counter;
};

}  // namespace Client::Interface
