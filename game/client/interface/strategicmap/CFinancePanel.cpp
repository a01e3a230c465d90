/*
 * Moves the shown money one counter step toward the world's on each update, or straight to it when
 * a jump is requested, while income is written directly.
 */
#include "game/client/interface/strategicmap/CFinancePanel.h"

#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

void CFinancePanel::Update(const Logic::BK::CWorld& world) {
  m_counter.target = world.GetFinances().GetMoney();
  if (m_counter.jump) m_counter.shown = m_counter.target;
  m_counter.jump = false;
  m_counter.Step();
  m_table.SetTextNumber(0, m_counter.shown);
  m_table.SetTextNumber(1, world.GetDailyIncome());
}

}  // namespace Client::Interface
